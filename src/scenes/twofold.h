// Double-double arithmetic: a value held as hi + lo, |lo| at most half a unit
// of hi, about 106 bits in all. The scenes' double forms use it where one
// double is not enough to stand in for the extended precision the rules are
// written in. Rounding to nearest is assumed, as the whole program has it.
#pragma once

namespace twofold {

struct Twofold {
  double hi, lo;
};

// a + b exactly (Knuth's two-sum).
inline Twofold two_sum(double a, double b) {
  const double s = a + b;
  const double v = s - a;
  return {s, (a - (s - v)) + (b - v)};
}

// a = hi + lo exactly, each half of a's 53 bits (Veltkamp's split).
inline Twofold split(double a) {
  const double t = 134217729.0 * a;  // 2^27 + 1
  const double hi = t - (t - a);
  return {hi, a - hi};
}

// a * b exactly (Dekker's product), without a fused multiply-add, which
// WebAssembly does in software.
inline Twofold two_product(double a, double b) {
  const double p = a * b;
  const Twofold x = split(a), y = split(b);
  return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

inline Twofold add(Twofold a, Twofold b) {
  Twofold s = two_sum(a.hi, b.hi);
  s.lo += a.lo + b.lo;
  return two_sum(s.hi, s.lo);
}

inline Twofold negate(Twofold a) { return {-a.hi, -a.lo}; }

inline Twofold sub(Twofold a, Twofold b) { return add(a, negate(b)); }

inline Twofold mul(Twofold a, Twofold b) {
  Twofold p = two_product(a.hi, b.hi);
  p.lo += a.hi * b.lo + a.lo * b.hi;
  return two_sum(p.hi, p.lo);
}

// a / d for a double d: the quotient's remainder is exact.
inline Twofold divide(Twofold a, double d) {
  const double q = a.hi / d;
  const Twofold p = two_product(q, d);
  const double rest = (((a.hi - p.hi) - p.lo) + a.lo) / d;
  return two_sum(q, rest);
}

inline Twofold exact(double a) { return {a, 0.0}; }

// An extended-precision value as a double-double: exact for x87's 64 bits,
// the nearest for wider formats.
inline Twofold from_long_double(long double x) {
  const double hi = static_cast<double>(x);
  return {hi, static_cast<double>(x - hi)};
}

}  // namespace twofold
