// The ring map of the swirl: how far in from the rim of the ellipse each
// pixel lies, squared so that the twist changes fastest toward the centre.
#include <cmath>

#include "frame/shared.h"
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

uint8_t swirl_ring_extended(int r, int c) {
  const long double dx = static_cast<long double>(c) - kCentreX;
  const long double dy = (static_cast<long double>(r) - kCentreY) * kVerticalScale;
  const long double d2 = dx * dx + dy * dy;
  if (!(d2 < kRadiusSquared)) return 0;
  const long double t = 1.0L - std::sqrt(d2) * kRadialFactor;
  return static_cast<uint8_t>(1 + std::lrint(t * t * kRingScale));
}

void build_swirl_rings() {
  // In doubles, which stand within 3e-13 of the exact value of t^2 159 (each
  // of the six roundings is at most 2^-53 of a value below 1, but for the
  // last, times 159; d2's own rounding moves the root by 2^-54 of itself);
  // extended precision stands closer still. When t^2 159 lies more than 1e-11
  // from a half-integer both round it to the same integer; a pixel nearer
  // than that takes the extended form.
  constexpr double kError = 1e-11;
  const double radial = kRadialFactor, ring_scale = kRingScale, inside = kRadiusSquared;
  for (int r = 0; r < kScreenHeight; ++r) {
    const double dy = (r - static_cast<double>(kCentreY)) * static_cast<double>(kVerticalScale);  // exact
    for (int c = 0; c < kScreenWidth; ++c) {
      const double dx = c - static_cast<double>(kCentreX);
      const double d2 = dx * dx + dy * dy;
      uint8_t ring = 0;
      // Rounding cannot carry d2 across 25600, only onto it.
      if (d2 == inside) {
        ring = swirl_ring_extended(r, c);
      } else if (d2 < inside) {
        const double t = 1.0 - std::sqrt(d2) * radial;
        const double w = t * t * ring_scale;
        const double n = std::nearbyint(w);
        ring = std::fabs(w - n) < 0.5 - kError ? static_cast<uint8_t>(1 + static_cast<int>(n))
                                                 : swirl_ring_extended(r, c);
      }
      buffer_c[r * kScreenWidth + c] = ring;
    }
  }
  // The centre alone comes out as 160; clamp it so every byte indexes
  // swirl_angles.
  buffer_c[kCentreOffset] = kSwirlCentreRing;
}
