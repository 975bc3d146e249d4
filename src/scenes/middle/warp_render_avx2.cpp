// The warp's pixels with AVX2, eight columns to a vector: render_warp chooses
// it where the processor has AVX2 (warp_render.cpp asks once).
#include <cstring>

#include "frame/shared.h"
#include "scenes/middle/warp.h"

#if MOONLARK_WARP_AVX2
#include <immintrin.h>

// Every function below is built for AVX2 (an attribute GCC and Clang both
// honour); only render_warp_avx2 is called from outside, and only where the
// processor has it.
#define WARP_AVX2 __attribute__((target("avx2")))

namespace {

// A row's correction for eight neighbouring columns, a step apart, and the
// eight-column step that moves it along the row. The sums wrap in 32 bits as
// the scalar walk's do, so lane k holds exactly what k scalar steps give.
struct RowLanes {
  __m256i at, step;
};
WARP_AVX2 inline RowLanes row_lanes(int32_t start, int32_t per_column) {
  const uint32_t r = static_cast<uint32_t>(start), s = static_cast<uint32_t>(per_column);
  const __m256i k = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  return {_mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(r)),
                           _mm256_mullo_epi32(k, _mm256_set1_epi32(static_cast<int32_t>(s)))),
          _mm256_set1_epi32(static_cast<int32_t>(8 * s))};
}

// Eight columns of one component over kRows rows: the picture coordinate each
// samples in every row, with the column records advanced by all the rows and
// each row's correction by eight columns. The records are loaded and stored
// once for the rows of a pass.
template <int kRows>
WARP_AVX2 inline void step8(int32_t* __restrict pos, const int32_t* __restrict step, RowLanes* rows,
                  __m256i* at) {
  __m256i p = _mm256_load_si256(reinterpret_cast<const __m256i*>(pos));
  const __m256i d = _mm256_load_si256(reinterpret_cast<const __m256i*>(step));
#pragma GCC unroll 8
  for (int r = 0; r < kRows; ++r) {
    at[r] = _mm256_srai_epi32(_mm256_add_epi32(p, rows[r].at), 20);
    rows[r].at = _mm256_add_epi32(rows[r].at, rows[r].step);
    p = _mm256_add_epi32(p, d);
  }
  _mm256_store_si256(reinterpret_cast<__m256i*>(pos), p);
}

// Picture offsets y * 320 + x of eight columns, as in the SSE2 form: y lies
// inside the picture, so it is the low 16 bits of its lane and one
// multiply-add of the words by (320, 0) gives y * 320.
WARP_AVX2 inline __m256i offsets8(__m256i x, __m256i y, __m256i width) {
  return _mm256_add_epi32(_mm256_madd_epi16(y, width), x);
}

// The 16-bit word that starts at the picture byte `at`, the byte in its low
// half. An offset is below 64000 and the picture's storage goes on past its
// last byte (frame/shared.h), so the word's second byte is always readable.
inline int word_at(const uint8_t* picture, uint64_t at) {
  uint16_t w;
  std::memcpy(&w, picture + at, 2);
  return w;
}

// The picture words at a vector's eight offsets, in order. The offsets come
// out 64 bits, two offsets, at a time into integer registers, where each is
// an address as it stands, and each word goes from the picture straight into
// its lane. Measured on AMD Zen 5 against the other ways of fetching, all
// slower: a byte at a time (vpinsrb), bytes stored to the frame one by one,
// the offsets through memory, dwords broadcast and blended into place, and
// vpgatherdd, slower even than the SSE2 form.
WARP_AVX2 inline __m128i words8(const uint8_t* picture, __m256i offsets) {
  const __m128i lo = _mm256_castsi256_si128(offsets), hi = _mm256_extracti128_si256(offsets, 1);
  const uint64_t o0 = static_cast<uint64_t>(_mm_cvtsi128_si64(lo));
  const uint64_t o1 = static_cast<uint64_t>(_mm_extract_epi64(lo, 1));
  const uint64_t o2 = static_cast<uint64_t>(_mm_cvtsi128_si64(hi));
  const uint64_t o3 = static_cast<uint64_t>(_mm_extract_epi64(hi, 1));
  __m128i v = _mm_cvtsi32_si128(word_at(picture, static_cast<uint32_t>(o0)));
  v = _mm_insert_epi16(v, word_at(picture, o0 >> 32), 1);
  v = _mm_insert_epi16(v, word_at(picture, static_cast<uint32_t>(o1)), 2);
  v = _mm_insert_epi16(v, word_at(picture, o1 >> 32), 3);
  v = _mm_insert_epi16(v, word_at(picture, static_cast<uint32_t>(o2)), 4);
  v = _mm_insert_epi16(v, word_at(picture, o2 >> 32), 5);
  v = _mm_insert_epi16(v, word_at(picture, static_cast<uint32_t>(o3)), 6);
  return _mm_insert_epi16(v, word_at(picture, o3 >> 32), 7);
}

// Two screen rows, eight columns of each to a pass: the positions and offsets
// of both rows in 32-bit lanes, then each row's eight words, whose low bytes
// packed are the two rows' eight bytes each. More rows to a pass, sharing the
// column records' loads and stores, measured slower: four rows' corrections
// and steps no longer fit the sixteen vector registers.
WARP_AVX2 void warp_row_pair_avx2(const WarpRowState& first, const WarpRowState& second,
                        const uint8_t* __restrict picture, uint8_t* __restrict out_first,
                        uint8_t* __restrict out_second) {
  RowLanes x_rows[2] = {row_lanes(first.rx, first.sx), row_lanes(second.rx, second.sx)};
  RowLanes y_rows[2] = {row_lanes(first.ry, first.sy), row_lanes(second.ry, second.sy)};
  const __m256i width = _mm256_set1_epi32(kScreenWidth);
  const __m128i low_bytes = _mm_set1_epi16(0xFF);
  WarpColumns& c = warp_columns;
  static_assert(kWarpWidth % 8 == 0);
  for (int i = 0; i < kWarpWidth; i += 8) {
    __m256i xs[2], ys[2];
    step8<2>(c.x + i, c.dx + i, x_rows, xs);
    step8<2>(c.y + i, c.dy + i, y_rows, ys);
    const __m128i a = words8(picture, offsets8(xs[0], ys[0], width));
    const __m128i b = words8(picture, offsets8(xs[1], ys[1], width));
    const __m128i bytes = _mm_packus_epi16(_mm_and_si128(a, low_bytes), _mm_and_si128(b, low_bytes));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out_first + i), bytes);
    _mm_storeh_pd(reinterpret_cast<double*>(out_second + i), _mm_castsi128_pd(bytes));
  }
}

}  // namespace

WARP_AVX2 void render_warp_avx2() {
  const uint8_t* const picture = scene_picture;
  uint8_t* const frame = back_buffer;
  static_assert(kWarpHeight % 2 == 0);
  for (int j = 0; j < kWarpHeight; j += 2)
    warp_row_pair_avx2(warp_rows[j], warp_rows[j + 1], picture, frame + row_offsets[j],
                       frame + row_offsets[j + 1]);
}

#undef WARP_AVX2

#endif
