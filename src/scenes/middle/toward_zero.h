// Arithmetic rounded toward zero without the floating-point unit's rounding
// mode, for platforms that cannot change it (WebAssembly rounds to nearest
// only). Each operation is done in the default rounding mode, its exact error
// recovered, and the result moved one step toward zero when it rounded away:
// the same bits the unit gives in round-toward-zero mode. Correct only while
// the default mode (to nearest) is in force.
#pragma once

#include <cmath>

namespace toward_zero {

// Steps x one unit toward zero when the exact value lies between x and zero.
template <typename T>
T settle(T x, T error) {
  if (error != 0 && (error < 0) != (x < 0)) return std::nextafter(x, T(0));
  return x;
}

// a + b: the error of a rounded sum is exact (two-sum).
inline long double add(long double a, long double b) {
  long double s = a + b;
  long double bb = s - a;
  long double error = (a - (s - bb)) + (b - bb);
  return settle(s, error);
}

inline long double sub(long double a, long double b) { return add(a, -b); }

// a * b: the fused multiply-add gives the product's exact error.
inline long double mul(long double a, long double b) {
  long double p = a * b;
  return settle(p, std::fma(a, b, -p));
}

// a / b for floats: the remainder a - q b is exact, and its sign tells which
// side of the quotient the exact value lies on.
inline float div(float a, float b) {
  float q = a / b;
  float r = std::fma(-q, b, a);
  if (r == 0) return q;
  bool exact_is_smaller_in_magnitude = (r < 0) != (b < 0) ? q > 0 : q < 0;
  return exact_is_smaller_in_magnitude ? std::nextafter(q, 0.0f) : q;
}

// x narrowed to a float.
inline float to_float(long double x) {
  float f = static_cast<float>(x);
  if (std::fabs(static_cast<long double>(f)) > std::fabs(x)) return std::nextafter(f, 0.0f);
  return f;
}

}  // namespace toward_zero
