// The curve's shape in extended precision: the rule the double form is held
// to, and its fallback for a frame where a float is in doubt.
#include <cmath>

#include "scenes/opening/blob_constants.h"
#include "scenes/opening/blob_curve.h"
#include "scenes/opening/blob_precision.h"

using namespace blob;

namespace {

// cos and sin of k * step for k = 0, 1, 2, ...: each call turns the pair on by
// one step. In extended precision the pair drifts by about 1e-16 over the
// curve's 800 steps, far below the 6e-8 that the float results keep.
struct Phasor {
  long double c = 1.0L, s = 0.0L;
  long double step_c, step_s;
  explicit Phasor(long double step) : step_c(cosl(step)), step_s(sinl(step)) {}
  void advance() {
    const long double c2 = c * step_c - s * step_s;
    s = s * step_c + c * step_s;
    c = c2;
  }
};

CurveFactors extended_factors(int32_t t) {
  const long double time = static_cast<long double>(t) * kTimeScale;
  return {static_cast<float>(time * kInvTwoPi), static_cast<float>(sinl(time)),
          static_cast<float>(sinl(kTwo * time))};
}

}  // namespace

void build_curve_points_extended(int32_t t) {
  const CurveFactors f = extended_factors(t);
  // x_i = 60 sin(u a) and y_i = 40 (sin(u b) + cos(u c)) with u = i du. The
  // angles grow by du a, du b and du c from one point to the next, so the
  // three waves are turned on step by step instead of taking 2400 sines.
  // One wave per loop, so that each loop's values fit the eight extended-
  // precision registers.
  static long double wave_b_sines[kCurvePoints];
  Phasor wave_x(static_cast<long double>(kParameterStep) * f.a);
  for (int i = 0; i < kCurvePoints; ++i) {
    curve_points[i].x = static_cast<float>(kAmplitudeX * wave_x.s);
    wave_x.advance();
  }
  Phasor wave_b(static_cast<long double>(kParameterStep) * f.b);
  for (int i = 0; i < kCurvePoints; ++i) {
    wave_b_sines[i] = wave_b.s;
    wave_b.advance();
  }
  Phasor wave_c(static_cast<long double>(kParameterStep) * f.c);
  for (int i = 0; i < kCurvePoints; ++i) {
    curve_points[i].y = static_cast<float>(kAmplitudeY * (wave_b_sines[i] + wave_c.c));
    wave_c.advance();
  }
}
