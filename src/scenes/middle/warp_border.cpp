// The warp's border: the animated polyline points and their edge samples.
#include <cfenv>
#include <cmath>

#include "driver/shared.h"
#include "scenes/middle/warp.h"
#include "scenes/middle/warp_constants.h"

using namespace warp;

WarpPoint warp_points[kWarpPointCount] = {
    {0, 0},   {106, 0}, {213, 0},   {319, 0}, {319, 100}, {319, 199},
    {213, 199}, {106, 199}, {0, 199}, {0, 100}, {0, 0},
};

WarpPoint edge_top[kWarpWidth];
WarpPoint edge_right[kWarpHeight];
WarpPoint edge_bottom[kWarpWidth];
WarpPoint edge_left[kWarpHeight];

namespace {

// base + amplitude * wave, formed in extended precision, kept as a float.
float wobble(int base, int amplitude, long double wave) {
  return static_cast<float>(base + amplitude * wave);
}

}  // namespace

void animate_warp_points() {
  const long double t = static_cast<long double>(ticks.load()) * kTickToAngle;
  warp_points[1] = {wobble(106, 20, cosl(t * kPi * kFifth)), wobble(30, 10, sinl(t))};
  warp_points[2] = {wobble(213, 40, sinl(0.5L * t)), wobble(20, 20, cosl(t * kThird))};
  warp_points[4].x = wobble(299, 20, cosl(t));
  warp_points[6] = {wobble(213, -20, sinl(kOnePointThree * t)),
                    wobble(179, 20, cosl(kOnePointSeven * t))};
  warp_points[7] = {wobble(106, 20, cosl(kOnePointThree * t)),
                    wobble(169, -20, cosl(t * kTenNineteenths))};
  warp_points[8] = {wobble(50, 30, cosl(t)), wobble(169, 15, sinl(t * kPi * kThird))};
  warp_points[9].x = wobble(20, 20, sinl(t));
}

void sample_polyline(const WarpPoint* points, int count, int n, WarpPoint* out) {
  if (n < 2) {
    if (n == 1) out[0] = points[0];
    return;
  }
  const int saved_rounding = std::fegetround();
  std::fesetround(FE_TOWARDZERO);
  // Read through volatiles so the compiler cannot work the quotient out at
  // build time, in the default rounding mode.
  volatile float segments = static_cast<float>(count - 1);
  volatile float gaps = static_cast<float>(n - 1);
  const float step = segments / gaps;  // rounded down: t stays below count - 1
  const int last_segment = count - 2;
  long double t = 0.0L;
  int i = 0;  // floor(t): t only grows, so the segment index only moves on
  for (int k = 0; k < n; ++k) {
    // An exact step (count - 1 a multiple of n - 1) would bring t to count - 1
    // on the last sample; that sample then stays on the last segment, at its end.
    while (i < last_segment && t >= i + 1) ++i;
    const long double f = t - i;
    const WarpPoint& a = points[i];
    const WarpPoint& b = points[i + 1];
    out[k].x = static_cast<float>((static_cast<long double>(b.x) - a.x) * f + a.x);
    out[k].y = static_cast<float>((static_cast<long double>(b.y) - a.y) * f + a.y);
    t += step;
  }
  std::fesetround(saved_rounding);
}

void sample_warp_edges() {
  sample_polyline(&warp_points[0], 4, kWarpWidth, edge_top);
  sample_polyline(&warp_points[3], 3, kWarpHeight, edge_right);
  sample_polyline(&warp_points[5], 4, kWarpWidth, edge_bottom);
  sample_polyline(&warp_points[8], 3, kWarpHeight, edge_left);
}
