// The blob curve's points from its waves with SSE2, two points at a time:
// curve_points_from_waves chooses it on x86-64.
#include "scenes/opening/blob_constants.h"
#include "scenes/opening/blob_curve.h"
#include "scenes/opening/blob_points.h"

#include <cstdint>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>

namespace {

// rounds_safely for the two values of v, as a mask of all-ones lanes. The
// same arithmetic in the same order: the mantissa's low 29 bits as integers
// (exact in doubles), their distance to the midpoint and to the binade's
// lower one, the smaller one times |v| times 2^-53 against the error.
inline __m128d rounds_safely2(__m128d v, __m128d error) {
  const __m128i place64 = _mm_and_si128(_mm_castpd_si128(v), _mm_set1_epi64x(0x1FFFFFFF));
  // Each place is the low half of its 64-bit lane; the two side by side
  // convert to doubles in one step.
  const __m128d place = _mm_cvtepi32_pd(_mm_shuffle_epi32(place64, _MM_SHUFFLE(3, 1, 2, 0)));
  const __m128d sign = _mm_set1_pd(-0.0);
  const __m128d to_midpoint = _mm_andnot_pd(sign, _mm_sub_pd(place, _mm_set1_pd(0x1p28)));
  const __m128d units = _mm_min_pd(to_midpoint, _mm_add_pd(place, _mm_set1_pd(0x1p27)));
  const __m128d size = _mm_andnot_pd(sign, v);
  const __m128d apart = _mm_cmpgt_pd(_mm_mul_pd(_mm_mul_pd(units, size), _mm_set1_pd(0x1p-53)), error);
  return _mm_and_pd(apart, _mm_cmpge_pd(size, _mm_set1_pd(0x1p-120)));
}

}  // namespace

bool curve_points_from_waves_sse2(const double* sine_x, const double* sine_b, const double* cosine_c) {
  const __m128d amplitude_x = _mm_set1_pd(blob::kAmplitudeX), amplitude_y = _mm_set1_pd(blob::kAmplitudeY);
  const __m128d error = _mm_set1_pd(kPointError);
  // Point 0 is (0, 40) exactly and needs no check: its lane starts out safe.
  __m128d safe = _mm_castsi128_pd(_mm_set_epi64x(0, -1));
  static_assert(kCurvePoints % 2 == 0);
  for (int i = 0; i < kCurvePoints; i += 2) {
    const __m128d x = _mm_mul_pd(amplitude_x, _mm_load_pd(sine_x + i));
    const __m128d y = _mm_mul_pd(amplitude_y, _mm_add_pd(_mm_load_pd(sine_b + i), _mm_load_pd(cosine_c + i)));
    const __m128d checked = _mm_and_pd(rounds_safely2(x, error), rounds_safely2(y, error));
    safe = i == 0 ? _mm_or_pd(safe, checked) : _mm_and_pd(safe, checked);
    // (x_i, y_i, x_i+1, y_i+1) as floats.
    _mm_storeu_ps(reinterpret_cast<float*>(&curve_points[i]), _mm_unpacklo_ps(_mm_cvtpd_ps(x), _mm_cvtpd_ps(y)));
  }
  curve_points[0] = {0.0f, blob::kAmplitudeY};
  return _mm_movemask_pd(safe) == 3;
}

#endif
