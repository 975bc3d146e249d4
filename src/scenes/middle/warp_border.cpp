// The warp's border: the animated polyline points and their edge samples.
#include <cfenv>
#include <cmath>

#include "driver/shared.h"
#include "scenes/middle/warp.h"
#include "scenes/middle/warp_constants.h"
#include "scenes/middle/toward_zero.h"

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

namespace {

// The operations sample_polyline rounds toward zero, in the unit's own mode.
struct UnitRounding {
  static float div(float a, float b) {
    // Read through volatiles so the compiler cannot work the quotient out at
    // build time, in the default rounding mode.
    volatile float va = a, vb = b;
    return va / vb;
  }
  static long double add(long double a, long double b) { return a + b; }
  static long double sub(long double a, long double b) { return a - b; }
  static long double mul(long double a, long double b) { return a * b; }
  static float to_float(long double x) { return static_cast<float>(x); }
};

// The same operations where the rounding mode cannot be changed.
struct EmulatedRounding {
  static float div(float a, float b) { return toward_zero::div(a, b); }
  static long double add(long double a, long double b) { return toward_zero::add(a, b); }
  static long double sub(long double a, long double b) { return toward_zero::sub(a, b); }
  static long double mul(long double a, long double b) { return toward_zero::mul(a, b); }
  static float to_float(long double x) { return toward_zero::to_float(x); }
};

template <typename R>
void sample_polyline_rounded(const WarpPoint* points, int count, int n, WarpPoint* out) {
  const float step = R::div(static_cast<float>(count - 1), static_cast<float>(n - 1));
  const int last_segment = count - 2;
  long double t = 0.0L;
  int i = 0;  // floor(t): t only grows, so the segment index only moves on
  for (int k = 0; k < n; ++k) {
    // An exact step (count - 1 a multiple of n - 1) would bring t to count - 1
    // on the last sample; that sample then stays on the last segment, at its end.
    while (i < last_segment && t >= i + 1) ++i;
    const long double f = R::sub(t, i);
    const WarpPoint& a = points[i];
    const WarpPoint& b = points[i + 1];
    out[k].x = R::to_float(R::add(R::mul(R::sub(b.x, a.x), f), a.x));
    out[k].y = R::to_float(R::add(R::mul(R::sub(b.y, a.y), f), a.y));
    t = R::add(t, step);
  }
}

}  // namespace

void sample_polyline(const WarpPoint* points, int count, int n, WarpPoint* out) {
  if (n < 2) {
    if (n == 1) out[0] = points[0];
    return;
  }
  // The routine works rounding toward zero and gives the caller's mode back.
  const int saved_rounding = std::fegetround();
  if (std::fesetround(FE_TOWARDZERO) == 0 && std::fegetround() == FE_TOWARDZERO) {
    sample_polyline_rounded<UnitRounding>(points, count, n, out);
    std::fesetround(saved_rounding);
  } else {
    // No rounding modes here: the same results from round-to-nearest steps.
    sample_polyline_rounded<EmulatedRounding>(points, count, n, out);
  }
}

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

void sample_warp_edges() {
  sample_polyline(&warp_points[0], 4, kWarpWidth, edge_top);
  sample_polyline(&warp_points[3], 3, kWarpHeight, edge_right);
  sample_polyline(&warp_points[5], 4, kWarpWidth, edge_bottom);
  sample_polyline(&warp_points[8], 3, kWarpHeight, edge_left);
}
