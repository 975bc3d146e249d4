// What the curve's and the rotation's forms share: the frame's three factors,
// and the checks that a value worked out in doubles rounds to the float that
// extended precision gives.
#pragma once

#include <bit>
#include <cstdint>

#include "scenes/opening/blob_points.h"

// The frame's factors A, B and C, each a float, from the tick.
struct CurveFactors {
  float a, b, c;
};

// Where long double is emulated in software (WebAssembly) the extended forms
// (blob_curve_extended.cpp) cost most of a frame; where it is the x87 unit
// they are slower than SSE2 doubles. The double forms (blob_curve_double.cpp,
// blob_rotation.cpp) give the same floats, and prove it value by value: each
// double result comes with a bound on how far it can lie from the exact value,
// and the extended result lies even closer to it. When no float rounding
// boundary lies within that bound, both round to the same float; otherwise the
// frame's values are taken in extended precision after all (a few frames in a
// hundred, at a point near zero or a boundary).

// For a double rounded once from an exact value that extended precision holds
// exactly or rounds once to 64 bits: both round on to the same float unless the
// double landed on a float midpoint (the rounding to 53 or 64 bits cannot step
// over one, as midpoints lie on both grids) or is too small for normal floats.
// Zero is exact in both. Integer operations only, so loops over it vectorise.
inline bool rounds_like_extended(double v) {
  const uint64_t bits = std::bit_cast<uint64_t>(v);
  const uint64_t magnitude = bits & 0x7FFFFFFFFFFFFFFF;
  const bool midpoint = (bits & 0x1FFFFFFF) == 0x10000000;
  const bool normal_float = magnitude >= (uint64_t{1023 - 120} << 52);
  return magnitude == 0 || (normal_float & !midpoint);
}

// The float nearest to a value given in double precision within `error`, or
// the extended form when that float is in doubt.
template <typename Extended>
inline float nearest_float(double v, double error, Extended extended) {
  return rounds_safely(v, error) ? static_cast<float>(v) : extended();
}

// Ticks up to 2^29 in size times a float constant are exact in a double.
constexpr int32_t kExactTickLimit = 1 << 29;
