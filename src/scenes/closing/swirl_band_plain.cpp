// The swirl band pixel by pixel as the rule is written, in extended precision:
// what the fast forms behind swirl_band are held to.
#include <cmath>

#include "frame/shared.h"
#include "scenes/closing/swirl_band.h"

using namespace swirl;

SwirlSample swirl_sample(int x, int y, const SwirlAngle& angle) {
  const long double cs = angle.cosine;
  const long double sn = angle.sine;
  const long double u = x * cs - y * sn;
  const long double v = y * cs + x * sn;
  return {static_cast<int>(std::lrint(u)), static_cast<int>(std::lrint(v))};
}

void swirl_band_plain() {
  for (int r = kFirstRow; r <= kLastRow; ++r) {
    const int y = r - kCentreY;
    for (int c = 0; c < kScreenWidth; ++c) {
      const int p = r * kScreenWidth + c;
      const uint8_t ring = buffer_c[p];
      if (ring == 0) {
        back_buffer[p] = scene_picture[p];
        continue;
      }
      const SwirlSample s = swirl_sample(c - kCentreX, y, swirl_angles[ring]);
      back_buffer[p] = scene_picture[row_offsets[s.v + kCentreY] + s.u + kCentreX];
    }
  }
}
