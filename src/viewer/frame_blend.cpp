/*
 * Turns the time since the last tick into a mix of two frames. blend_weight gives a fraction from
 * 0 to 1, blend_steps rounds it to 256ths, and mix_argb applies that integer to the pixels, four
 * at a time with SSE2 and singly for the remainder or without it.
 */
#include "viewer/frame_blend.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/platform.h"

bool blending_helps(double refresh_hz) {
  if (refresh_hz <= 0) return false;
  const double multiple = std::nearbyint(refresh_hz / 70.0);
  // At 60 Hz the multiple is 1 and the gap 10, so blending helps; at 140.3 Hz the gap to 140 is
  // 0.3, so it does not. Without the first test, a rate under half a hertz would pass as zero
  // times 70.
  return multiple < 1 || std::fabs(refresh_hz - multiple * 70.0) > 0.5;
}

double blend_weight(double seconds_since_tick) {
  return std::clamp(seconds_since_tick * kTicksPerSecond, 0.0, 1.0);
}

int blend_steps(double weight) {
  // In 256ths: whole numbers per channel, the same on every machine.
  return static_cast<int>(std::lrint(std::clamp(weight, 0.0, 1.0) * 256.0));
}

void mix_argb(uint32_t* dst, const uint32_t* older, const uint32_t* newer, size_t n, double weight) {
  const auto w = static_cast<uint32_t>(blend_steps(weight));
  // A weight that rounds to an end, such as 0.001, copies too, and the top byte then stays as the
  // source has it.
  if (w == 0 || w == 256) {
    const uint32_t* whole = w == 0 ? older : newer;
    if (whole != dst) std::copy(whole, whole + n, dst);
    return;
  }
  const uint32_t v = 256 - w;
  size_t i = 0;
#if defined(__SSE2__)
  // Four pixels at a time (every x86-64, and the page's WebAssembly SIMD):
  // each channel widened to 16 bits, where its two products and their sum
  // stay below 65536, so the result is the one the loop below gives.
  const __m128i zero = _mm_setzero_si128();
  const __m128i keep = _mm_set1_epi16(static_cast<short>(v));
  const __m128i take = _mm_set1_epi16(static_cast<short>(w));
  const __m128i half = _mm_set1_epi16(128);
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  for (; i + 4 <= n; i += 4) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(older + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(newer + i));
    const __m128i lo = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), keep),
                                                   _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), take)),
                                     half);
    const __m128i hi = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), keep),
                                                   _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), take)),
                                     half);
    const __m128i mixed = _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(mixed, opaque));
  }
#endif
  for (; i < n; ++i) {
    const uint32_t a = older[i], b = newer[i];
    // Red and blue share one multiplication: a channel's sum is at most 255 * 256 + 128 = 65408,
    // so blue cannot carry into red. With w = 64, 10 and 20 give (1920 + 1280 + 128) >> 8 = 13.
    const uint32_t rb = (((a & 0xFF00FFu) * v + (b & 0xFF00FFu) * w + 0x800080u) >> 8) & 0xFF00FFu;
    const uint32_t g = ((((a >> 8) & 0xFFu) * v + ((b >> 8) & 0xFFu) * w + 0x80u) >> 8) & 0xFFu;
    dst[i] = 0xFF000000u | rb | (g << 8);
  }
}
