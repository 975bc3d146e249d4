// The lens band as the scene draws it, with the same bytes as
// draw_lens_band_plain. The lens is symmetric about the screen centre: the
// distance of (160 +- x, 100 +- y) is the same for all four signs, and
// rounding to nearest-even is symmetric, so the offsets (sx, sy) of one
// quadrant serve all four. Per quadrant row the offsets are computed in a loop
// the compiler vectorises; the picture is then read with plain loads (byte
// gathers do not vectorise).
#include "frame/shared.h"
#include "scenes/middle/lens.h"

namespace {

// Adding and subtracting 1.5 * 2^52 rounds a double to an integer, to nearest
// with ties to even, for |d| < 2^51; unlike lrint it vectorises. The products
// x * s are exact in double, as in the plain form.
constexpr double kRoundingShift = 6755399441055744.0;

inline double round_to_integer(double d) { return (d + kRoundingShift) - kRoundingShift; }

constexpr int kCentre = 100 * kScreenWidth + 160;
// Offsets x = 0..160 of a quadrant row: columns 160 + x (x < 160), 160 - x
// (x > 0); padded to whole vectors, the last three are computed and unused.
constexpr int kHalfWidth = 164;

// out[x * step] = centre[offset[x]] for the 160 offsets from `first` on,
// four to a pass so the loop's own count costs little beside the loads.
inline void gather(uint8_t* out, int step, const uint8_t* centre, const int32_t* offset, int first) {
  for (int x = first; x < first + 160; x += 4) {
    out[x * step] = centre[offset[x]];
    out[(x + 1) * step] = centre[offset[x + 1]];
    out[(x + 2) * step] = centre[offset[x + 2]];
    out[(x + 3) * step] = centre[offset[x + 3]];
  }
}

}  // namespace

void draw_lens_band() {
  // Distance bytes 0 and 255 show the pixel in place, which a scale of 1 does
  // (for the centre, x = y = 0, any scale does). Bytes 160..254 never occur.
  // Held as doubles (exactly the floats) so the offset loop is double only.
  double scale_of[256];
  for (int v = 0; v < 256; ++v) scale_of[v] = 1.0;
  for (int v = 1; v < 160; ++v) scale_of[v] = lens_scales[v];

  // Local copies: stores through back_buffer could otherwise alias the
  // global pointers and force a reload per pixel.
  const uint8_t* const lens_distances = buffer_c;
  const uint8_t* const centre = scene_picture + kCentre;
  uint8_t* const frame = back_buffer;

  double scale[kHalfWidth];
  // sy * 320 + sx and sy * 320 - sx, and their negatives.
  int32_t plus[kHalfWidth], minus[kHalfWidth], neg_plus[kHalfWidth], neg_minus[kHalfWidth];
  for (int y = 0; y <= 85; ++y) {
    // Row 100 - y is always in the band; row 100 + y has the same distances.
    const uint8_t* distances = lens_distances + kCentre - y * kScreenWidth;
    for (int x = 0; x < 160; ++x) scale[x] = scale_of[distances[x]];
    // Column 0 lies outside the ellipse.
    for (int x = 160; x < kHalfWidth; ++x) scale[x] = 1.0;
    const double dy = y;
    for (int x = 0; x < kHalfWidth; ++x) {
      const double s = scale[x];
      const double sx = round_to_integer(x * s);
      const double sy = round_to_integer(dy * s);
      const double rows = sy * kScreenWidth;
      plus[x] = static_cast<int32_t>(rows + sx);
      minus[x] = static_cast<int32_t>(rows - sx);
      neg_plus[x] = -plus[x];
      neg_minus[x] = -minus[x];
    }
    if (y <= 84) {
      uint8_t* out = frame + kCentre + y * kScreenWidth;
      gather(out, 1, centre, plus, 0);     // (160 + x, 100 + y)
      gather(out, -1, centre, minus, 1);   // (160 - x, 100 + y)
    }
    if (y >= 1) {
      uint8_t* out = frame + kCentre - y * kScreenWidth;
      gather(out, 1, centre, neg_minus, 0);  // (160 + x, 100 - y)
      gather(out, -1, centre, neg_plus, 1);  // (160 - x, 100 - y)
    }
  }
}
