// The warp's pixels with SSE2, two screen rows at a time: render_warp
// chooses it on x86-64 where the AVX2 form cannot run.
#include <cstring>

#include "frame/shared.h"
#include "scenes/middle/warp.h"

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>

namespace {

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
// advanced by both rows and each row's correction by four columns. The
// records are loaded and stored once for the two rows.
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

// Picture offsets y * 320 + x of four columns from their coordinates, in
// 32-bit lanes. y lies inside the picture: it is the low 16 bits of its lane
// and the high 16 are 0, so one multiply-add of the words by (320, 0) gives
// y * 320. Lanes of 32 bits also hand each offset to an integer register
// without a mask (gather4).
inline __m128i offsets4(__m128i x, __m128i y, __m128i width) {
  return _mm_add_epi32(_mm_madd_epi16(y, width), x);
}

// The 16-bit word that starts at the picture byte `at`, the byte in its low
// half. An offset is below 64000 and the picture's storage goes on past its
// last byte (frame/shared.h), so the word's second byte is always readable.
inline int word_at(const uint8_t* picture, uint64_t at) {
  uint16_t w;
  std::memcpy(&w, picture + at, 2);
  return w;
}

// The picture words of a vector's four offsets into lanes k..k+3 of v. The
// offsets come out 64 bits, two offsets, at a time into integer registers,
// where each one is an address as it stands: a trip through memory would
// have every 16-bit load wait on the vector store it reads from. Each word
// goes straight from the picture into its lane.
template <int k>
inline __m128i gather4(__m128i v, const uint8_t* picture, __m128i offsets) {
  const uint64_t low = static_cast<uint64_t>(_mm_cvtsi128_si64(offsets));
  const uint64_t high = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(offsets, offsets)));
  v = _mm_insert_epi16(v, word_at(picture, static_cast<uint32_t>(low)), k);
  v = _mm_insert_epi16(v, word_at(picture, low >> 32), k + 1);
  v = _mm_insert_epi16(v, word_at(picture, static_cast<uint32_t>(high)), k + 2);
  return _mm_insert_epi16(v, word_at(picture, high >> 32), k + 3);
}

// Two screen rows, eight columns of each to a pass: the positions and offsets
// in 32-bit lanes, then the bytes gathered as words, the first row's eight in
// one vector and the second row's in another, filled side by side; their low
// bytes packed are the two rows' eight bytes each. A pass's lanes, steps and
// sums fit the sixteen vector registers.
void warp_row_pair_sse2(const WarpRowState& first, const WarpRowState& second,
                        const uint8_t* __restrict picture, uint8_t* __restrict out_first,
                        uint8_t* __restrict out_second) {
  RowLanes x_first = row_lanes(first.rx, first.sx), y_first = row_lanes(first.ry, first.sy);
  RowLanes x_second = row_lanes(second.rx, second.sx), y_second = row_lanes(second.ry, second.sy);
  const __m128i width = _mm_set1_epi32(kScreenWidth);
  WarpColumns& c = warp_columns;
  static_assert(kWarpWidth % 8 == 0);
  for (int i = 0; i < kWarpWidth; i += 8) {
    __m128i xa, xb, ya, yb;
    step4(c.x + i, c.dx + i, x_first, x_second, xa, xb);
    step4(c.y + i, c.dy + i, y_first, y_second, ya, yb);
    const __m128i a_left = offsets4(xa, ya, width), b_left = offsets4(xb, yb, width);
    step4(c.x + i + 4, c.dx + i + 4, x_first, x_second, xa, xb);
    step4(c.y + i + 4, c.dy + i + 4, y_first, y_second, ya, yb);
    const __m128i a_right = offsets4(xa, ya, width), b_right = offsets4(xb, yb, width);
    __m128i a = _mm_setzero_si128(), b = _mm_setzero_si128();
    a = gather4<0>(a, picture, a_left);
    b = gather4<0>(b, picture, b_left);
    a = gather4<4>(a, picture, a_right);
    b = gather4<4>(b, picture, b_right);
    const __m128i low_bytes = _mm_set1_epi16(0xFF);
    const __m128i bytes = _mm_packus_epi16(_mm_and_si128(a, low_bytes), _mm_and_si128(b, low_bytes));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out_first + i), bytes);
    _mm_storeh_pd(reinterpret_cast<double*>(out_second + i), _mm_castsi128_pd(bytes));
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
