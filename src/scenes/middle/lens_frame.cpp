// The lens band as the scene draws it. Per row: each pixel's scale is looked
// up, the sample positions are computed in a loop the compiler vectorises, and
// the picture is then read with plain loads. Same bytes as
// draw_lens_band_plain.
#include "driver/shared.h"
#include "scenes/middle/lens.h"

namespace {

// Adding and subtracting 1.5 * 2^52 rounds a double to an integer, to nearest
// with ties to even, for |d| < 2^51, and unlike lrint it vectorises.
constexpr double kRoundingShift = 6755399441055744.0;

inline double round_to_integer(double d) { return (d + kRoundingShift) - kRoundingShift; }

}  // namespace

void draw_lens_band() {
  // Distance bytes 0 and 255 show the pixel in place, which a scale of 1 does
  // (for the centre, x = y = 0, any scale does). Bytes 160..254 never occur.
  float scale_of[256];
  for (int v = 0; v < 256; ++v) scale_of[v] = 1.0f;
  for (int v = 1; v < 160; ++v) scale_of[v] = lens_scales[v];

  const uint8_t* lens_distances = buffer_c;
  float scale[kScreenWidth];
  int32_t sample[kScreenWidth];
  for (int y = -85; y <= 84; ++y) {
    const int row = (100 + y) * kScreenWidth;
    for (int i = 0; i < kScreenWidth; ++i) scale[i] = scale_of[lens_distances[row + i]];
    const double dy = y;
    for (int i = 0; i < kScreenWidth; ++i) {
      const double s = scale[i];
      const double sx = round_to_integer((i - 160) * s);
      const double sy = round_to_integer(dy * s);
      sample[i] = static_cast<int32_t>(sy) * kScreenWidth + static_cast<int32_t>(sx) + (100 * kScreenWidth + 160);
    }
    uint8_t* out = back_buffer + row;
    for (int i = 0; i < kScreenWidth; ++i) out[i] = scene_picture[sample[i]];
  }
}
