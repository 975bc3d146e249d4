// The warp's pixels with SSE2, two screen rows at a time: render_warp
// chooses it on x86-64.
#include <cstring>

#include "driver/shared.h"
#include "scenes/middle/warp.h"

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>

namespace {

// The picture byte at `at` as the top byte of the 32-bit word that ends
// there; at >= 3, so the word starts inside the picture and never runs past
// its last byte.
inline __m128i fetch_ending_at(const uint8_t* picture, uint16_t at) {
  int32_t four;
  std::memcpy(&four, picture + (static_cast<size_t>(at) - 3), 4);
  return _mm_cvtsi32_si128(four);
}

// Eight picture bytes for eight offsets: interleaving the fetched words byte
// by byte and then word by word brings their top bytes, in order, to the high
// 32 bits of two vectors; the result holds the eight bytes in its upper 64
// bits. The words are fetched independently, so their loads overlap.
inline __m128i fetch8(const uint8_t* picture, const uint16_t* at) {
  const __m128i p01 = _mm_unpacklo_epi8(fetch_ending_at(picture, at[0]), fetch_ending_at(picture, at[1]));
  const __m128i p23 = _mm_unpacklo_epi8(fetch_ending_at(picture, at[2]), fetch_ending_at(picture, at[3]));
  const __m128i p45 = _mm_unpacklo_epi8(fetch_ending_at(picture, at[4]), fetch_ending_at(picture, at[5]));
  const __m128i p67 = _mm_unpacklo_epi8(fetch_ending_at(picture, at[6]), fetch_ending_at(picture, at[7]));
  return _mm_unpackhi_epi32(_mm_unpacklo_epi16(p01, p23), _mm_unpacklo_epi16(p45, p67));
}

// A row's correction for four neighbouring columns, a step apart, and the
// four-column step that moves it along the row. The sums wrap in 32 bits as
// the scalar walk's do, so lane k holds exactly what k scalar steps give.
struct RowLanes {
  __m128i at, step;
};
inline RowLanes row_lanes(int32_t start, int32_t per_column) {
  const uint32_t r = static_cast<uint32_t>(start), s = static_cast<uint32_t>(per_column);
  return {_mm_setr_epi32(static_cast<int32_t>(r), static_cast<int32_t>(r + s),
                         static_cast<int32_t>(r + 2 * s), static_cast<int32_t>(r + 3 * s)),
          _mm_set1_epi32(static_cast<int32_t>(4 * s))};
}

// Four columns of one component over two rows: the picture coordinate each
// samples in the first row and in the second, with the column records
// advanced by both rows and each row's correction by four columns.
inline void step4(int32_t* __restrict pos, const int32_t* __restrict step, RowLanes& first,
                  RowLanes& second, __m128i& at_first, __m128i& at_second) {
  const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pos));
  const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(step));
  const __m128i p1 = _mm_add_epi32(p, d);
  at_first = _mm_srai_epi32(_mm_add_epi32(p, first.at), 20);
  at_second = _mm_srai_epi32(_mm_add_epi32(p1, second.at), 20);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(pos), _mm_add_epi32(p1, d));
  first.at = _mm_add_epi32(first.at, first.step);
  second.at = _mm_add_epi32(second.at, second.step);
}

// Picture offsets y * 320 + x of eight columns from their coordinates, four
// to a vector. The coordinates lie inside the picture, so they pack to 16
// bits unchanged, and the offsets, below 64000, come out exactly in wrapping
// 16-bit arithmetic.
inline __m128i offsets8(__m128i x0, __m128i x1, __m128i y0, __m128i y1, __m128i width) {
  return _mm_add_epi16(_mm_mullo_epi16(_mm_packs_epi32(y0, y1), width), _mm_packs_epi32(x0, x1));
}

// Two screen rows, sixteen columns of each to a pass: the positions in 32-bit
// lanes, the offsets in 16-bit lanes, then the bytes gathered into vectors
// and stored sixteen at once. A group with an offset among the picture's
// first three bytes, which fetch_ending_at cannot reach, is fetched byte by byte.
void warp_row_pair_sse2(const WarpRowState& first, const WarpRowState& second,
                        const uint8_t* __restrict picture, uint8_t* __restrict out_first,
                        uint8_t* __restrict out_second) {
  RowLanes x_first = row_lanes(first.rx, first.sx), y_first = row_lanes(first.ry, first.sy);
  RowLanes x_second = row_lanes(second.rx, second.sx), y_second = row_lanes(second.ry, second.sy);
  __m128i width = _mm_set1_epi16(kScreenWidth);
  // One multiply beats the shifts and adds the compiler would put in its place.
  __asm__("" : "+x"(width));
  const __m128i zero = _mm_setzero_si128();
  const __m128i two = _mm_set1_epi16(2);
  WarpColumns& c = warp_columns;
  static_assert(kWarpWidth % 16 == 0);
  for (int i = 0; i < kWarpWidth; i += 16) {
    __m128i xa0, xa1, xa2, xa3, xb0, xb1, xb2, xb3, ya0, ya1, ya2, ya3, yb0, yb1, yb2, yb3;
    step4(c.x + i, c.dx + i, x_first, x_second, xa0, xb0);
    step4(c.x + i + 4, c.dx + i + 4, x_first, x_second, xa1, xb1);
    step4(c.y + i, c.dy + i, y_first, y_second, ya0, yb0);
    step4(c.y + i + 4, c.dy + i + 4, y_first, y_second, ya1, yb1);
    const __m128i a_lo = offsets8(xa0, xa1, ya0, ya1, width);
    const __m128i b_lo = offsets8(xb0, xb1, yb0, yb1, width);
    step4(c.x + i + 8, c.dx + i + 8, x_first, x_second, xa2, xb2);
    step4(c.x + i + 12, c.dx + i + 12, x_first, x_second, xa3, xb3);
    step4(c.y + i + 8, c.dy + i + 8, y_first, y_second, ya2, yb2);
    step4(c.y + i + 12, c.dy + i + 12, y_first, y_second, ya3, yb3);
    const __m128i a_hi = offsets8(xa2, xa3, ya2, ya3, width);
    const __m128i b_hi = offsets8(xb2, xb3, yb2, yb3, width);
    alignas(16) uint16_t offsets[32];
    _mm_store_si128(reinterpret_cast<__m128i*>(offsets), a_lo);
    _mm_store_si128(reinterpret_cast<__m128i*>(offsets + 8), a_hi);
    _mm_store_si128(reinterpret_cast<__m128i*>(offsets + 16), b_lo);
    _mm_store_si128(reinterpret_cast<__m128i*>(offsets + 24), b_hi);
    // Read back from memory: taking the lanes out of the registers would cost
    // a vector-to-integer move each.
    __asm__("" : "+m"(offsets));
    const auto near = [&](__m128i v) { return _mm_cmpeq_epi16(_mm_subs_epu16(v, two), zero); };
    const __m128i at_start =
        _mm_or_si128(_mm_or_si128(near(a_lo), near(a_hi)), _mm_or_si128(near(b_lo), near(b_hi)));
    if (_mm_movemask_epi8(at_start) == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out_first + i),
                       _mm_unpackhi_epi64(fetch8(picture, offsets), fetch8(picture, offsets + 8)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out_second + i),
                       _mm_unpackhi_epi64(fetch8(picture, offsets + 16), fetch8(picture, offsets + 24)));
    } else {
      for (int k = 0; k < 16; ++k) {
        out_first[i + k] = picture[offsets[k]];
        out_second[i + k] = picture[offsets[16 + k]];
      }
    }
  }
}

}  // namespace

void render_warp_sse2() {
  const uint8_t* const picture = scene_picture;
  uint8_t* const frame = back_buffer;
  static_assert(kWarpHeight % 2 == 0);
  for (int j = 0; j < kWarpHeight; j += 2)
    warp_row_pair_sse2(warp_rows[j], warp_rows[j + 1], picture, frame + row_offsets[j],
                       frame + row_offsets[j + 1]);
}

#endif
