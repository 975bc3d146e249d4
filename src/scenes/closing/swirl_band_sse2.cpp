// The swirl band with SSE2, which swirl_band chooses where the machine has
// it. The scalar form stays above the frame budget because the compiler cannot vectorise the per-pixel fetch of the
// ring's turn; here four pixels go at a time: the (cos, sin) pairs of their
// rings are loaded whole, the four picture offsets are computed in double
// precision (exact products, as in the scalar form), and the bytes are
// fetched with scalar loads.
#include <cstdint>

#include "frame/shared.h"
#include "scenes/closing/swirl_band.h"

#if defined(__SSE2__)
#include <emmintrin.h>

using namespace swirl;

namespace {
// Per ring: cosine then sine, one 16-byte load.
alignas(16) double ring_turn[kSwirlRings][2];

// value + 1.5 * 2^52 holds value rounded to an integer in its low mantissa
// bits: for |value| < 2^31 the low 32 bits of each lane are that integer in
// two's complement. The two lanes of a and of b, as four 32-bit integers,
// without a conversion instruction (which WebAssembly SIMD lacks for doubles).
inline __m128i rounded_lanes(__m128d a, __m128d b, __m128d shift) {
  const __m128i low_a = _mm_shuffle_epi32(_mm_castpd_si128(_mm_add_pd(a, shift)), _MM_SHUFFLE(2, 0, 2, 0));
  const __m128i low_b = _mm_shuffle_epi32(_mm_castpd_si128(_mm_add_pd(b, shift)), _MM_SHUFFLE(2, 0, 2, 0));
  return _mm_unpacklo_epi64(low_a, low_b);
}
}  // namespace

void swirl_band_sse2() {
  for (int k = 0; k < kSwirlRings; ++k) {
    ring_turn[k][0] = swirl_angles[k].cosine;
    ring_turn[k][1] = swirl_angles[k].sine;
  }
  // Ring 0 (outside the ellipse) is the plain copy: turning by exactly zero
  // gives u = x and v = y.
  ring_turn[0][0] = 1.0;
  ring_turn[0][1] = 0.0;

  const uint8_t* const picture = scene_picture;
  const uint8_t* const ring_map = buffer_c;
  uint8_t* const band = back_buffer;
  const __m128d shift = _mm_set1_pd(kRoundingShift);
  const __m128d two = _mm_set1_pd(2.0);
  const __m128i centre = _mm_set1_epi32(kCentreY * kScreenWidth + kCentreX);

  for (int r = kFirstRow; r <= kLastRow; ++r) {
    const uint8_t* rings = ring_map + r * kScreenWidth;
    uint8_t* out = band + r * kScreenWidth;
    const __m128d y = _mm_set1_pd(r - kCentreY);
    __m128d x01 = _mm_set_pd(1 - kCentreX, -kCentreX);
    for (int c = 0; c < kScreenWidth; c += 4) {
      const __m128d x23 = _mm_add_pd(x01, two);
      const __m128d t0 = _mm_load_pd(ring_turn[rings[c]]);
      const __m128d t1 = _mm_load_pd(ring_turn[rings[c + 1]]);
      const __m128d t2 = _mm_load_pd(ring_turn[rings[c + 2]]);
      const __m128d t3 = _mm_load_pd(ring_turn[rings[c + 3]]);
      const __m128d cos01 = _mm_unpacklo_pd(t0, t1);
      const __m128d sin01 = _mm_unpackhi_pd(t0, t1);
      const __m128d cos23 = _mm_unpacklo_pd(t2, t3);
      const __m128d sin23 = _mm_unpackhi_pd(t2, t3);
      // u = x cos - y sin, v = y cos + x sin, rounded to integers.
      const __m128d u01 = _mm_sub_pd(_mm_mul_pd(x01, cos01), _mm_mul_pd(y, sin01));
      const __m128d v01 = _mm_add_pd(_mm_mul_pd(y, cos01), _mm_mul_pd(x01, sin01));
      const __m128d u23 = _mm_sub_pd(_mm_mul_pd(x23, cos23), _mm_mul_pd(y, sin23));
      const __m128d v23 = _mm_add_pd(_mm_mul_pd(y, cos23), _mm_mul_pd(x23, sin23));
      const __m128i u = rounded_lanes(u01, u23, shift);
      const __m128i v = rounded_lanes(v01, v23, shift);
      // v * 320 as v * 256 + v * 64: SSE2 has no 32-bit multiply.
      const __m128i v_rows = _mm_add_epi32(_mm_slli_epi32(v, 8), _mm_slli_epi32(v, 6));
      alignas(16) int32_t source[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(source), _mm_add_epi32(v_rows, _mm_add_epi32(u, centre)));
      out[c] = picture[source[0]];
      out[c + 1] = picture[source[1]];
      out[c + 2] = picture[source[2]];
      out[c + 3] = picture[source[3]];
      x01 = _mm_add_pd(x23, two);
    }
  }
}

#endif
