// The swirl's ring map in extended precision, pixel by pixel as the rule is
// written: what build_swirl_rings is held to.
#include "frame/shared.h"
#include "scenes/closing/swirl.h"
#include "scenes/closing/swirl_band.h"

void build_swirl_rings_plain() {
  for (int r = 0; r < kScreenHeight; ++r) {
    for (int c = 0; c < kScreenWidth; ++c) buffer_c[r * kScreenWidth + c] = swirl_ring_extended(r, c);
  }
  buffer_c[swirl::kCentreY * kScreenWidth + swirl::kCentreX] = kSwirlCentreRing;
}
