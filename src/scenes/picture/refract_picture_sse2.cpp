// The displacement of the picture by the height field with SSE2: sixteen
// sample positions to a vector, the bytes gathered into a vector.
#include <cstring>

#include "frame/shared.h"
#include "scenes/picture/picture_distortion.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace {

// The picture byte at `at` as the top byte of the 32-bit word that ends
// there; at >= 3, so the word starts inside the picture and never runs past
// its last byte.
inline __m128i fetch_ending_at(const uint8_t* picture, uint64_t at) {
  int32_t four;
  std::memcpy(&four, picture + (at - 3), 4);
  return _mm_cvtsi32_si128(four);
}

// Eight samples: interleaving the fetched words byte by byte and then word by
// word brings their top bytes, in order, to the high 32 bits of two vectors;
// the high halves of those hold the eight wanted bytes in their upper 64 bits.
inline __m128i fetch8(const uint8_t* picture, __m128i positions) {
#if defined(__x86_64__)
  const uint64_t a = static_cast<uint64_t>(_mm_cvtsi128_si64(positions));
  const uint64_t b = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(positions, positions)));
#else
  alignas(16) uint64_t both[2];
  _mm_store_si128(reinterpret_cast<__m128i*>(both), positions);
  const uint64_t a = both[0], b = both[1];
#endif
  const __m128i p01 = _mm_unpacklo_epi8(fetch_ending_at(picture, a & 0xFFFF), fetch_ending_at(picture, (a >> 16) & 0xFFFF));
  const __m128i p23 = _mm_unpacklo_epi8(fetch_ending_at(picture, (a >> 32) & 0xFFFF), fetch_ending_at(picture, a >> 48));
  const __m128i p45 = _mm_unpacklo_epi8(fetch_ending_at(picture, b & 0xFFFF), fetch_ending_at(picture, (b >> 16) & 0xFFFF));
  const __m128i p67 = _mm_unpacklo_epi8(fetch_ending_at(picture, (b >> 32) & 0xFFFF), fetch_ending_at(picture, b >> 48));
  return _mm_unpackhi_epi32(_mm_unpacklo_epi16(p01, p23), _mm_unpacklo_epi16(p45, p67));
}
// One row, sixteen pixels at a time: the positions in 16-bit lanes, then the
// bytes gathered into a vector and stored sixteen at once (byte stores would
// hold the loop to one pixel a cycle). A group with a position among the
// picture's first three bytes, which fetch_ending_at cannot reach, is
// fetched byte by byte.
inline void refract_row_sse2(const uint8_t* h, const uint8_t* picture, int row, uint8_t* out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i width = _mm_set1_epi16(kScreenWidth);
  const __m128i two = _mm_set1_epi16(2);
  const __m128i lanes = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
  const uint8_t* up = h + row - kScreenWidth;
  const uint8_t* down = h + row + kScreenWidth;
  const uint8_t* left = h + row - 1;
  const uint8_t* right = h + row + 1;
  alignas(16) uint16_t sample[16];
  for (int x = 0; x < kScreenWidth; x += 16) {
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(up + x));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(down + x));
    const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(left + x));
    const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(right + x));
    // row + x + dy * 320 + dx, wrapping in 16 bits as the scalar form does.
    const __m128i start = _mm_add_epi16(_mm_set1_epi16(static_cast<int16_t>(row + x)), lanes);
    const auto position = [&](__m128i ux, __m128i dx_, __m128i lx, __m128i rx, __m128i base) {
      const __m128i dy = _mm_sub_epi16(ux, dx_);
      const __m128i dx = _mm_sub_epi16(lx, rx);
      return _mm_add_epi16(_mm_add_epi16(base, _mm_mullo_epi16(dy, width)), dx);
    };
    const __m128i lo = position(_mm_unpacklo_epi8(u, zero), _mm_unpacklo_epi8(d, zero),
                                _mm_unpacklo_epi8(l, zero), _mm_unpacklo_epi8(r, zero), start);
    const __m128i hi = position(_mm_unpackhi_epi8(u, zero), _mm_unpackhi_epi8(d, zero),
                                _mm_unpackhi_epi8(l, zero), _mm_unpackhi_epi8(r, zero),
                                _mm_add_epi16(start, _mm_set1_epi16(8)));
    const __m128i near_start = _mm_or_si128(_mm_cmpeq_epi16(_mm_subs_epu16(lo, two), zero),
                                            _mm_cmpeq_epi16(_mm_subs_epu16(hi, two), zero));
    if (_mm_movemask_epi8(near_start) == 0) {
      const __m128i bytes = _mm_unpackhi_epi64(fetch8(picture, lo), fetch8(picture, hi));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), bytes);
    } else {
      _mm_store_si128(reinterpret_cast<__m128i*>(sample), lo);
      _mm_store_si128(reinterpret_cast<__m128i*>(sample + 8), hi);
      for (int k = 0; k < 16; ++k) out[x + k] = picture[sample[k]];
    }
  }
}

}  // namespace

void refract_picture_sse2() {
  // Local copies: stores through back_buffer could otherwise alias the
  // global pointers and force a reload per pixel.
  const uint8_t* const h = buffer_b;
  const uint8_t* const picture = scene_picture;
  uint8_t* const frame = back_buffer;
  for (int y = 15; y <= 184; ++y) refract_row_sse2(h, picture, y * kScreenWidth, frame + y * kScreenWidth);
}

#endif
