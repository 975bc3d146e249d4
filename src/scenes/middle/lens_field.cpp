// The lens's distance field, its per-frame power and scales.
#include <cmath>

#include "driver/shared.h"
#include "scenes/middle/lens.h"

float lens_scales[160];

void build_lens_distances() {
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

long double lens_power(int32_t t) {
  const long double rate = 0.104719758f;  // pi / 30: one pulse per 60 ticks
  const long double tenth = 0.1f;
  long double k = (std::cos(t * rate) + 0.5L) * 40 * tenth;
  // The pinch is kept ten times milder than the bulge.
  if (k >= 0) k = k * tenth;
  return k;
}

void build_lens_scales(long double k) {
  for (int v = 0; v < 160; ++v) lens_scales[v] = static_cast<float>(std::exp(k * lens_profile[v]));
}

void lens_frame() {
  build_lens_scales(lens_power(ticks));
  draw_lens_band();
}
