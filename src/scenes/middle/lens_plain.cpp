// The lens's distance field and band as the effect is defined, in extended
// precision and pixel by pixel: what build_lens_distances and draw_lens_band
// are held to.
#include <cmath>

#include "frame/shared.h"
#include "scenes/middle/lens.h"

void build_lens_distances_plain() {
  uint8_t* lens_distances = buffer_c;
  const long double squash = 1.6f;  // the ellipse is 160 wide, 100 high
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const long double dx = x - 160;
      const long double dy = (y - 100) * squash;
      const long double q = dx * dx + dy * dy;
      uint8_t distance = 0;
      // Minus one in 8 bits: the centre stores 255 and the pixels whose
      // distance rounds to 1 store 0, the mark for "unlensed".
      if (q < 25600.0L) distance = static_cast<uint8_t>(std::lrint(std::sqrt(q)) - 1);
      lens_distances[y * kScreenWidth + x] = distance;
    }
  }
}

void draw_lens_band_plain() {
  const uint8_t* lens_distances = buffer_c;
  for (int y = -85; y <= 84; ++y) {
    for (int x = -160; x <= 159; ++x) {
      const int p = (100 + y) * kScreenWidth + 160 + x;
      const uint8_t v = lens_distances[p];
      if (v == 0 || v == 255) {
        back_buffer[p] = scene_picture[p];
        continue;
      }
      const float s = lens_scales[v];
      // The products are exact in double; rounding is to nearest, ties even.
      const long sx = std::lrint(x * static_cast<double>(s));
      const long sy = std::lrint(y * static_cast<double>(s));
      back_buffer[p] = scene_picture[row_offsets[100 + sy] + 160 + sx];
    }
  }
}
