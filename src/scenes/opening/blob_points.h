// The blob curve's points from its three waves, worked out in doubles, each
// float checked to be the one extended precision gives.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

// True when every value within `error` of v rounds to the same float as v:
// no boundary between two floats' rounding intervals (a float midpoint) lies
// within `error` of v. The low 29 bits of v's mantissa place v within the gap
// between two floats: 2^28 is the midpoint; the one below lies 2^28 units
// down, or 2^27 at the bottom of a binade, where the gap halves. A unit there
// is at least |v| 2^-53. Zero and values too small for normal floats are
// refused.
inline bool rounds_safely(double v, double error) {
  const uint64_t bits = std::bit_cast<uint64_t>(v);
  const int64_t place = static_cast<int64_t>(bits & 0x1FFFFFFF);
  const int64_t to_midpoint = place >= (1 << 28) ? place - (1 << 28) : (1 << 28) - place;
  const int64_t units = std::min(to_midpoint, place + (1 << 27));
  const double size = std::fabs(v);
  return size >= 0x1p-120 && static_cast<double>(units) * size * 0x1p-53 > error;
}

// How far a point's double coordinates may lie from the exact ones
// (build_curve_points keeps the bound's reasoning).
inline constexpr double kPointError = 8e-12;

// curve_points from the waves' values at the 800 steps: x_i = 60 sine_x[i],
// y_i = 40 (sine_b[i] + cosine_c[i]), each rounded to a float; point 0 is
// (0, 40) exactly. True when every other point's coordinates round safely
// within kPointError, so the floats are extended precision's too. The arrays
// are aligned to 16 bytes. curve_points_from_waves is what frames call: the
// SSE2 form on x86-64, two points at a time, else the scalar one; both give
// the same floats and the same answer.
bool curve_points_from_waves(const double* sine_x, const double* sine_b, const double* cosine_c);
bool curve_points_from_waves_sse2(const double* sine_x, const double* sine_b, const double* cosine_c);
bool curve_points_from_waves_scalar(const double* sine_x, const double* sine_b, const double* cosine_c);
