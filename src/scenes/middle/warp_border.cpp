// The warp's border: the animated polyline points and their edge samples.
#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>

#include "frame/shared.h"
#include "scenes/middle/polyline_rounding.h"
#include "scenes/middle/toward_zero.h"
#include "scenes/middle/warp.h"
#include "scenes/middle/warp_constants.h"
#include "scenes/twofold.h"

using namespace warp;
using polyline_rounding::EmulatedRounding;
using polyline_rounding::sample_component;
using twofold::Twofold;
using twofold::two_sum;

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
  // sin t and cos t move two points each: each is worked out once.
  const long double sin_t = sinl(t), cos_t = cosl(t);
  warp_points[1] = {wobble(106, 20, cosl(t * kPi * kFifth)), wobble(30, 10, sin_t)};
  warp_points[2] = {wobble(213, 40, sinl(0.5L * t)), wobble(20, 20, cosl(t * kThird))};
  warp_points[4].x = wobble(299, 20, cos_t);
  warp_points[6] = {wobble(213, -20, sinl(kOnePointThree * t)),
                    wobble(179, 20, cosl(kOnePointSeven * t))};
  warp_points[7] = {wobble(106, 20, cosl(kOnePointThree * t)),
                    wobble(169, -20, cosl(t * kTenNineteenths))};
  warp_points[8] = {wobble(50, 30, cos_t), wobble(169, 15, sinl(t * kPi * kThird))};
  warp_points[9].x = wobble(20, 20, sin_t);
}

namespace {

// --- the samples in doubles ----------------------------------------------------
//
// The rule's arithmetic is extended precision rounded toward zero, which
// WebAssembly has only in software. Most of it is exact: t = k step needs at
// most 24 + 9 bits, so every sum t + step and the fraction f = t - i are exact
// in a double as in extended precision. What is left is (b - a) f + a, narrowed
// to a float. When b - a is exact in a double and (b - a) f has at most 64
// bits (so extended precision holds it exactly too), the rule's result is the
// exact value (b - a) f + a cut toward zero to a float: cutting to 64 bits and
// then to 24 is cutting to 24, since every float is on the 64-bit grid. The
// double form finds that float from an error-free product and sum, and leaves
// a sample to the extended form when the exact value lies too near a float for
// the double sum to tell which side it is on.

// x cut toward zero to a float.
inline float cut_to_float(double x) {
  float f = static_cast<float>(x);
  if (std::fabs(static_cast<double>(f)) > std::fabs(x)) f = std::bit_cast<float>(std::bit_cast<uint32_t>(f) - 1);
  return f;
}

// The fraction f (at most 33 significant bits) as f_hi + f_lo, f_hi its top
// 22 bits and f_lo the other 11 at most (Veltkamp's split by 2^31 + 1).
inline Twofold split_fraction(double f) {
  const double t = 2147483649.0 * f;
  const double hi = t - (t - f);
  return {hi, f - hi};
}

// (b - a) f + a cut toward zero, when the double form can vouch for it. With
// b - a exact and of at most 31 significant bits, (b - a) f has at most 64,
// and (b - a) f_hi and (b - a) f_lo are exact in doubles.
inline bool component_in_doubles(float a, float b, Twofold f, float* out) {
  const Twofold d = two_sum(b, -static_cast<double>(a));
  const uint64_t d_bits = std::bit_cast<uint64_t>(d.hi);
  if (d.lo != 0 || (d_bits & 0x3FFFFF) != 0) return false;
  const Twofold s = two_sum(d.hi * f.hi, a);
  const double rest = d.hi * f.lo;
  if (s.lo == 0 && rest == 0) {
    *out = cut_to_float(s.hi);  // the exact value is a double
    return true;
  }
  // u is within 2^-51 |u| of the exact value. The low 29 bits of u's
  // mantissa place it between two floats, in units of at least 2^-53 |u|:
  // more than 4 units from either, and the exact value lies between the same
  // two floats.
  const double u = s.hi + (s.lo + rest);
  const uint64_t place = std::bit_cast<uint64_t>(u) & 0x1FFFFFFF;
  const uint64_t units = std::min(place, (uint64_t{1} << 29) - place);
  if (!(std::fabs(u) >= 0x1p-100) || units <= 4) return false;
  *out = cut_to_float(u);
  return true;
}

}  // namespace

void sample_polyline_doubles(const WarpPoint* points, int count, int n, WarpPoint* out) {
  if (n < 2) {
    if (n == 1) out[0] = points[0];
    return;
  }
  const float step = toward_zero::div(static_cast<float>(count - 1), static_cast<float>(n - 1));
  const int last_segment = count - 2;
  int i = 0;
  for (int k = 0; k < n; ++k) {
    const double t = static_cast<double>(k) * step;  // exact
    while (i < last_segment && t >= i + 1) ++i;
    const double f = t - i;  // exact
    const Twofold parts = split_fraction(f);
    const WarpPoint& a = points[i];
    const WarpPoint& b = points[i + 1];
    if (!component_in_doubles(a.x, b.x, parts, &out[k].x)) {
      out[k].x = sample_component<EmulatedRounding>(a.x, b.x, f);
    }
    if (!component_in_doubles(a.y, b.y, parts, &out[k].y)) {
      out[k].y = sample_component<EmulatedRounding>(a.y, b.y, f);
    }
  }
}

namespace {

// One polyline's samples, for each of the edges.
struct EdgeRun {
  const WarpPoint* points;
  int count, n;
  WarpPoint* out;
};

// The runs' samples: where the unit rounds toward zero in hardware (x87) the
// rule runs as it stands, in that mode for all the runs at once, and the
// caller's mode is given back; elsewhere the double form.
void sample_runs(const EdgeRun* runs, int run_count) {
  const int saved_rounding = std::fegetround();
  if (std::fesetround(FE_TOWARDZERO) == 0 && std::fegetround() == FE_TOWARDZERO) {
    for (int r = 0; r < run_count; ++r) {
      const EdgeRun& e = runs[r];
      if (e.n < 2) {
        if (e.n == 1) e.out[0] = e.points[0];
        continue;
      }
      polyline_rounding::sample_polyline_rounded<polyline_rounding::UnitRounding>(e.points, e.count, e.n, e.out);
    }
    std::fesetround(saved_rounding);
  } else {
    for (int r = 0; r < run_count; ++r) sample_polyline_doubles(runs[r].points, runs[r].count, runs[r].n, runs[r].out);
  }
}

}  // namespace

void sample_polyline(const WarpPoint* points, int count, int n, WarpPoint* out) {
  const EdgeRun run{points, count, n, out};
  sample_runs(&run, 1);
}

void sample_warp_edges() {
  const EdgeRun runs[] = {{&warp_points[0], 4, kWarpWidth, edge_top},
                          {&warp_points[3], 3, kWarpHeight, edge_right},
                          {&warp_points[5], 4, kWarpWidth, edge_bottom},
                          {&warp_points[8], 3, kWarpHeight, edge_left}};
  sample_runs(runs, 4);
}
