// The warp border's samples as the rule is written, rounded toward zero in
// extended precision from round-to-nearest steps, on any platform: what the
// double form is held to.
#include <cfenv>

#include "scenes/middle/polyline_rounding.h"
#include "scenes/middle/warp.h"

using namespace polyline_rounding;

void sample_polyline_emulated(const WarpPoint* points, int count, int n, WarpPoint* out) {
  if (n < 2) {
    if (n == 1) out[0] = points[0];
    return;
  }
  const int saved_rounding = std::fegetround();
  std::fesetround(FE_TONEAREST);
  sample_polyline_rounded<EmulatedRounding>(points, count, n, out);
  std::fesetround(saved_rounding);
}
