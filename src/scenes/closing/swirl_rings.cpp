// The ring map of the swirl: how far in from the rim of the ellipse each
// pixel lies, squared so that the twist changes fastest toward the centre.
#include <cmath>

#include "driver/shared.h"
#include "scenes/closing/swirl.h"
#include "scenes/closing/swirl_band.h"

namespace {
// Single-precision constants as the program stores them; the arithmetic
// around them runs in extended precision.
constexpr float kCentreX = 160.0f;
constexpr float kCentreY = 100.0f;
constexpr float kVerticalScale = 1.6f;
constexpr float kRadiusSquared = 25600.0f;
constexpr float kRadialFactor = 0.00625f;  // 1/160
constexpr float kRingScale = 160.0f - 1.0f;
constexpr int kCentreOffset = 100 * kScreenWidth + 160;
}  // namespace

void build_swirl_rings() {
  for (int r = 0; r < kScreenHeight; ++r) {
    for (int c = 0; c < kScreenWidth; ++c) {
      const long double dx = static_cast<long double>(c) - kCentreX;
      const long double dy = (static_cast<long double>(r) - kCentreY) * kVerticalScale;
      const long double d2 = dx * dx + dy * dy;
      uint8_t ring = 0;
      if (d2 < kRadiusSquared) {
        const long double t = 1.0L - std::sqrt(d2) * kRadialFactor;
        ring = static_cast<uint8_t>(1 + std::lrint(t * t * kRingScale));
      }
      buffer_c[r * kScreenWidth + c] = ring;
    }
  }
  // The centre alone comes out as 160; clamp it so every byte indexes
  // swirl_angles.
  buffer_c[kCentreOffset] = kSwirlCentreRing;
}
