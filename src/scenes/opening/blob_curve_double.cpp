// The curve's shape in double precision, each float proved to be extended
// precision's (blob_precision.h).
#include <cmath>
#include <cstdint>

#include "scenes/opening/blob_constants.h"
#include "scenes/opening/blob_curve.h"
#include "scenes/opening/blob_points.h"
#include "scenes/opening/blob_precision.h"
#include "scenes/twofold.h"

using namespace blob;
using namespace twofold;

namespace {

struct TwofoldTurn {
  Twofold c, s;
};

inline TwofoldTurn compose(const TwofoldTurn& p, const TwofoldTurn& q) {
  return {add(mul(p.c, q.c), negate(mul(p.s, q.s))), add(mul(p.s, q.c), mul(p.c, q.s))};
}

// One wave's cos and sin of k * step, k = 0..799, in doubles. Every 32nd pair
// is an anchor, turned on from the last in double-double from the step's own
// cosine and sine (turn_by); the 31 pairs between are turned on from
// their anchor in doubles.
//
// Error: the step's cosine and sine are within 2^-63 of the truth (2^-100
// from the series), so 800 steps of double-double turning stay within 1e-16 at an
// anchor before it is rounded to doubles (1.2e-16 more); each of the 31 double
// steps adds at most 3 units of 2^-53 and 2^-53 for the step's own rounding
// to doubles. So every pair is within 1.4e-14 of the exact cos and sin, and
// the extended form's stepping, within 2e-16 of them, lies within 1.45e-14.
constexpr int kAnchorEvery = 32;
constexpr double kWaveError = 1.45e-14;
static_assert(kWaveError > 2.2e-16 + 1.2e-16 + (kAnchorEvery - 1) * 4 * 0x1p-53 + 2e-16);

struct DoubleWave {
  alignas(16) double c[kCurvePoints];
  alignas(16) double s[kCurvePoints];
};

// cos and sin of the step. A step up to 1/8 in size (every tick of the scene
// and far around it: |A|, |B| and |C| stay below 1 there, du is 0.047) takes
// ten terms of each series in double-double, within 2^-100 of the truth and
// without the extended-precision sine, which WebAssembly emulates in
// software; a larger one, extended precision's cosl and sinl.
TwofoldTurn turn_by(long double step) {
  const double x = static_cast<double>(step);  // du times a float: exact
  if (!(std::fabs(x) <= 0.125)) return {from_long_double(cosl(step)), from_long_double(sinl(step))};
  const Twofold x2 = two_product(x, x);
  Twofold c = exact(1.0), s = exact(x), term_c = exact(1.0), term_s = exact(x);
  for (int n = 1; n <= 10; ++n) {
    term_c = divide(mul(term_c, x2), (2.0 * n - 1) * (2.0 * n));
    term_s = divide(mul(term_s, x2), (2.0 * n) * (2.0 * n + 1));
    if (n % 2 == 1) {
      c = sub(c, term_c);
      s = sub(s, term_s);
    } else {
      c = add(c, term_c);
      s = add(s, term_s);
    }
  }
  return {c, s};
}

// The runs of kRuns anchors, from `base` on, for the three waves at once.
// Their chains are independent, so the unit works on all of them together;
// each pair gets the same operations, in the same order, as in a run of its
// own.
template <int kRuns>
void turn_runs(int base, const double (&step_c)[3], const double (&step_s)[3],
               TwofoldTurn (&anchor)[3], const TwofoldTurn (&leap)[3], DoubleWave (&out)[3]) {
  double c[3][kRuns], s[3][kRuns];
  for (int w = 0; w < 3; ++w) {
    for (int r = 0; r < kRuns; ++r) {
      c[w][r] = anchor[w].c.hi;
      s[w][r] = anchor[w].s.hi;
      anchor[w] = compose(anchor[w], leap[w]);
    }
  }
  for (int k = 0; k < kAnchorEvery; ++k) {
    for (int w = 0; w < 3; ++w) {
      for (int r = 0; r < kRuns; ++r) {
        const int at = base + r * kAnchorEvery + k;
        out[w].c[at] = c[w][r];
        out[w].s[at] = s[w][r];
        const double next_c = c[w][r] * step_c[w] - s[w][r] * step_s[w];
        s[w][r] = s[w][r] * step_c[w] + c[w][r] * step_s[w];
        c[w][r] = next_c;
      }
    }
  }
}

// The three waves together, two runs of each at a time: six independent
// chains keep the unit busy where one run's chain would have it wait on
// each product.
void turn_waves(const long double (&steps)[3], DoubleWave (&out)[3]) {
  double step_c[3], step_s[3];
  TwofoldTurn leap[3], anchor[3];
  for (int w = 0; w < 3; ++w) {
    const TwofoldTurn one = turn_by(steps[w]);
    leap[w] = one;
    for (int k = 1; k < kAnchorEvery; k *= 2) leap[w] = compose(leap[w], leap[w]);
    step_c[w] = one.c.hi;
    step_s[w] = one.s.hi;
    anchor[w] = {{1.0, 0.0}, {0.0, 0.0}};
  }
  static_assert(kCurvePoints % kAnchorEvery == 0);
  int base = 0;
  for (; base + 2 * kAnchorEvery <= kCurvePoints; base += 2 * kAnchorEvery)
    turn_runs<2>(base, step_c, step_s, anchor, leap, out);
  if (base < kCurvePoints) turn_runs<1>(base, step_c, step_s, anchor, leap, out);
}

// The factors in doubles: t * kTimeScale is exact, its sines within a unit
// of 2^-53 (glibc and musl), and t * kTimeScale * kInvTwoPi is rounded once
// (extended precision holds it exactly).
bool double_factors(int32_t t, CurveFactors* f) {
  if (t <= -kExactTickLimit || t >= kExactTickLimit) return false;
  const double time = static_cast<double>(t) * static_cast<double>(kTimeScale);
  const double a = time * static_cast<double>(kInvTwoPi);
  const double b = std::sin(time), c = std::sin(2.0 * time);
  // Zero is exact in both (t = 0); rounds_safely refuses it.
  if (t == 0) {
    *f = {0.0f, 0.0f, 0.0f};
    return true;
  }
  if (!rounds_like_extended(a) || !rounds_safely(b, 0x1p-51) || !rounds_safely(c, 0x1p-51))
    return false;
  *f = {static_cast<float>(a), static_cast<float>(b), static_cast<float>(c)};
  return true;
}

}  // namespace

void build_curve_points(int32_t t) {
  CurveFactors f;
  if (!double_factors(t, &f)) {
    build_curve_points_extended(t);
    return;
  }
  static DoubleWave waves[3];
  const long double du = kParameterStep;
  turn_waves({du * f.a, du * f.b, du * f.c}, waves);
  const DoubleWave &wave_x = waves[0], &wave_b = waves[1], &wave_c = waves[2];
  // y = 40 (sin + cos) carries 80 times the waves' error, plus the sum's
  // rounding (2^-53 of 2, times 40) and the product's (2^-53 of 80); x less.
  // kPointError keeps a margin of 6 over that.
  static_assert(kPointError > 6 * (40 * 2 * kWaveError + 160 * 0x1p-53));
  if (!curve_points_from_waves(wave_x.s, wave_b.s, wave_c.c)) build_curve_points_extended(t);
}

bool curve_points_from_waves(const double* sine_x, const double* sine_b, const double* cosine_c) {
#if defined(__SSE2__) && defined(__x86_64__)
  return curve_points_from_waves_sse2(sine_x, sine_b, cosine_c);
#else
  return curve_points_from_waves_scalar(sine_x, sine_b, cosine_c);
#endif
}
