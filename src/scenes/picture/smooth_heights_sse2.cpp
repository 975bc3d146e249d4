// The in-place smoothing pass with SSE2. Each pixel's left neighbour is the
// value just written, so a row is one dependency chain, and the last pixel of
// a row is the left neighbour of the next row's first. Each step
//   h = max(up + left + right + down - 4, 0) >> 2
// (which equals (s >> 2) - 1 floored at 0) shrinks any error in the incoming
// left value by a factor of about 4, which this form relies on.
#include "frame/shared.h"
#include "scenes/picture/picture_distortion.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace {

// A row is cut into 8 chunks of 40 pixels, one per 16-bit lane, and all
// chunks step together. Each chunk's incoming left value (the previous
// chunk's last result) is guessed by running the chain over the previous
// chunk's last kWarmUp pixels from the value above them. The row is accepted
// only when every guess equals the previous chunk's computed end; otherwise
// the chunks rerun from the computed ends. Lane 0 always starts from the true
// left value, so each rerun makes at least one more chunk right, and an
// accepted row is exactly the sequential result.
constexpr int kLanes = 8;
constexpr int kChunk = kScreenWidth / kLanes;  // 40 pixels
constexpr int kBlocks = kChunk / 8;             // 8x8 transposes per row
constexpr int kWarmUp = 8;

inline __m128i step(__m128i base, __m128i left) {
  // Sums reach at most 4 * 255, so 16 bits hold them; the saturating subtract
  // is the floor at 0.
  return _mm_srli_epi16(_mm_subs_epu16(_mm_add_epi16(base, left), _mm_set1_epi16(4)), 2);
}

inline void transpose8x8(__m128i v[8]) {
  const __m128i t0 = _mm_unpacklo_epi16(v[0], v[1]), t1 = _mm_unpackhi_epi16(v[0], v[1]);
  const __m128i t2 = _mm_unpacklo_epi16(v[2], v[3]), t3 = _mm_unpackhi_epi16(v[2], v[3]);
  const __m128i t4 = _mm_unpacklo_epi16(v[4], v[5]), t5 = _mm_unpackhi_epi16(v[4], v[5]);
  const __m128i t6 = _mm_unpacklo_epi16(v[6], v[7]), t7 = _mm_unpackhi_epi16(v[6], v[7]);
  const __m128i u0 = _mm_unpacklo_epi32(t0, t2), u1 = _mm_unpackhi_epi32(t0, t2);
  const __m128i u2 = _mm_unpacklo_epi32(t1, t3), u3 = _mm_unpackhi_epi32(t1, t3);
  const __m128i u4 = _mm_unpacklo_epi32(t4, t6), u5 = _mm_unpackhi_epi32(t4, t6);
  const __m128i u6 = _mm_unpacklo_epi32(t5, t7), u7 = _mm_unpackhi_epi32(t5, t7);
  v[0] = _mm_unpacklo_epi64(u0, u4);
  v[1] = _mm_unpackhi_epi64(u0, u4);
  v[2] = _mm_unpacklo_epi64(u1, u5);
  v[3] = _mm_unpackhi_epi64(u1, u5);
  v[4] = _mm_unpacklo_epi64(u2, u6);
  v[5] = _mm_unpackhi_epi64(u2, u6);
  v[6] = _mm_unpacklo_epi64(u3, u7);
  v[7] = _mm_unpackhi_epi64(u3, u7);
}

inline __m128i load_widened(const uint8_t* p) {
  return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}

// Lane c of vector j holds pixel 40c + j of a row: the layout of the chain.
using LaneRow = __m128i[kChunk];

// A row widened to 16 bits and laid out in lanes, plus a second row when given.
inline void load_lanes(const uint8_t* first, const uint8_t* second, LaneRow out) {
  for (int block = 0; block < kBlocks; ++block) {
    __m128i v[8];
    for (int c = 0; c < kLanes; ++c) {
      const int offset = c * kChunk + block * 8;
      v[c] = load_widened(first + offset);
      if (second) v[c] = _mm_add_epi16(v[c], load_widened(second + offset));
    }
    transpose8x8(v);
    for (int j = 0; j < 8; ++j) out[block * 8 + j] = v[j];
  }
}

inline void store_lanes(const LaneRow in, uint8_t* out) {
  for (int block = 0; block < kBlocks; ++block) {
    __m128i v[8];
    for (int j = 0; j < 8; ++j) v[j] = in[block * 8 + j];
    transpose8x8(v);
    for (int c = 0; c < kLanes; ++c) {
      // Results are at most 254, so packing to bytes loses nothing.
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + c * kChunk + block * 8),
                       _mm_packus_epi16(v[c], v[c]));
    }
  }
}

// Smooths the row at h + row. `above` holds the new values of the row above in
// lanes and receives this row's new values for the next row. The right and
// lower neighbours are the old bytes, read before this row is written.
void smooth_row_in_lanes(uint8_t* h, int row, LaneRow above) {
  LaneRow base;
  load_lanes(h + row + 1, h + row + kScreenWidth, base);
  for (int j = 0; j < kChunk; ++j) base[j] = _mm_add_epi16(base[j], above[j]);

  // Guesses: start from the new value above pixel 40c - 1 - kWarmUp and run
  // the chain over the previous chunk's last pixels (lane c - 1 of those
  // vectors, moved up one lane).
  __m128i guess = _mm_slli_si128(above[kChunk - 1 - kWarmUp], 2);
  for (int j = kChunk - kWarmUp; j < kChunk; ++j) guess = step(_mm_slli_si128(base[j], 2), guess);
  const int left = h[row - 1];
  __m128i start = _mm_insert_epi16(guess, left, 0);

  for (;;) {
    __m128i value = start;
    for (int j = 0; j < kChunk; ++j) {
      value = step(base[j], value);
      above[j] = value;
    }
    // Lane c + 1 should have started from lane c's end.
    const __m128i ends = _mm_insert_epi16(_mm_slli_si128(value, 2), left, 0);
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(ends, start)) == 0xFFFF) break;
    start = ends;
  }
  store_lanes(above, h + row);
}

}  // namespace

void smooth_heights_sse2(int first_row, int last_row) {
  uint8_t* h = buffer_b;
  LaneRow above;
  load_lanes(h + (first_row - 1) * kScreenWidth, nullptr, above);
  for (int row = first_row; row <= last_row; ++row) smooth_row_in_lanes(h, row * kScreenWidth, above);
}

#endif
