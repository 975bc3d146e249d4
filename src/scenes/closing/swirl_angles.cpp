// The per-ring rotation of one swirl frame, and the plain per-pixel rule that
// the fast band is held against.
#include <cmath>

#include "driver/shared.h"
#include "scenes/closing/swirl_band.h"

SwirlAngle swirl_angles[kSwirlRings];

namespace {
constexpr float kPi = 3.14159265358979323846f;
constexpr float kRadialFactor = 0.00625f;  // 1/160
constexpr int kCentreX = 160;
constexpr int kCentreY = 100;
}  // namespace

void build_swirl_angles(double phase) {
  // The step per ring is at most pi/160, so even the centre (ring 159) turns
  // by less than pi and the samples stay inside the picture.
  const long double step = std::sin(static_cast<long double>(phase)) * kPi * kRadialFactor;
  long double angle = 0.0L;
  for (SwirlAngle& entry : swirl_angles) {
    entry.sine = static_cast<float>(std::sin(angle));
    entry.cosine = static_cast<float>(std::cos(angle));
    angle += step;
  }
}

SwirlSample swirl_sample(int x, int y, const SwirlAngle& angle) {
  const long double cs = angle.cosine;
  const long double sn = angle.sine;
  const long double u = x * cs - y * sn;
  const long double v = y * cs + x * sn;
  return {static_cast<int>(std::lrint(u)), static_cast<int>(std::lrint(v))};
}

void swirl_band_reference() {
  for (int r = 15; r <= 184; ++r) {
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
