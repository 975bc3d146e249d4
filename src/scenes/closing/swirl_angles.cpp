// The per-ring rotation of one swirl frame.
#include <cmath>

#include "frame/shared.h"
#include "scenes/closing/swirl_band.h"

SwirlAngle swirl_angles[kSwirlRings];

namespace {
constexpr float kPi = 3.14159265358979323846f;
constexpr float kRadialFactor = 0.00625f;  // 1/160
}  // namespace

void build_swirl_angles(double phase) {
  // The step per ring is at most pi/160, so even the centre (ring 159) turns
  // by less than pi and the samples stay inside the picture. Double precision
  // is plenty for angles stored as floats and far cheaper than extended
  // sines: a cosine near a quarter turn may round to the neighbouring float,
  // but the tests find no frame of the scene that changes.
  const double step = std::sin(phase) * static_cast<double>(kPi) * static_cast<double>(kRadialFactor);
  double angle = 0.0;
  for (SwirlAngle& entry : swirl_angles) {
    entry.sine = static_cast<float>(std::sin(angle));
    entry.cosine = static_cast<float>(std::cos(angle));
    angle += step;
  }
}
