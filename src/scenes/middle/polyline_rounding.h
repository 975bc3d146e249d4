// The warp border's samples in the rule's arithmetic, extended precision
// rounded toward zero: in the unit's own mode, or emulated from
// round-to-nearest steps where the mode cannot be changed. The double form in
// warp_border.cpp leaves the few samples it cannot vouch for to the emulated
// one; the tests hold it to both.
#pragma once

#include "scenes/middle/toward_zero.h"
#include "scenes/middle/warp.h"

namespace polyline_rounding {

// The operations the rule rounds toward zero, in the unit's own mode.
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

// One sample's component: (b - a) f + a, in R's arithmetic.
template <typename R>
float sample_component(float a, float b, long double f) {
  return R::to_float(R::add(R::mul(R::sub(b, a), f), a));
}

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
    out[k] = {sample_component<R>(a.x, b.x, f), sample_component<R>(a.y, b.y, f)};
    t = R::add(t, step);
  }
}

}  // namespace polyline_rounding
