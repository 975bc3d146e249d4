// The warp's per-frame patch: corners and column records in floating point,
// then the pixels in 12.20 fixed point.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "driver/frame_services.h"
#include "driver/shared.h"
#include "scenes/middle/warp.h"
#include "scenes/middle/warp_constants.h"

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

using namespace warp;

// Aligned so a row of column records loads in whole vectors.
alignas(16) WarpColumns warp_columns;
WarpRowState warp_rows[kWarpHeight];

namespace {

// The patch's corners, each the mean of the two edge samples that meet there.
WarpPoint corner_00, corner_10, corner_11, corner_01;

WarpPoint midpoint(const WarpPoint& a, const WarpPoint& b) {
  return {static_cast<float>(0.5L * (static_cast<long double>(a.x) + b.x)),
          static_cast<float>(0.5L * (static_cast<long double>(a.y) + b.y))};
}

// round(value * 2^20 + 0.5), to nearest with ties to even.
int32_t to_fixed(long double value) {
  return static_cast<int32_t>(std::llrint(value * kFixedOne + 0.5L));
}

// The part of the patch the row state carries, for one component: the left
// edge less the corners' share, plus half a pixel so the final floor rounds.
long double row_start(float left, float c00, float c01, long double v) {
  return left - (1.0L - v) * c00 - v * c01 + 0.5L;
}

long double row_step(float left, float right, float c00, float c10, float c01, float c11,
                     long double v) {
  return ((static_cast<long double>(right) - left) -
          (1.0L - v) * (static_cast<long double>(c10) - c00) -
          v * (static_cast<long double>(c11) - c01)) *
         kInv319;
}

}  // namespace

void prepare_warp_patch() {
  corner_00 = midpoint(edge_left[kWarpHeight - 1], edge_top[0]);
  corner_10 = midpoint(edge_top[kWarpWidth - 1], edge_right[0]);
  corner_11 = midpoint(edge_right[kWarpHeight - 1], edge_bottom[0]);
  corner_01 = midpoint(edge_bottom[kWarpWidth - 1], edge_left[0]);
  for (int i = 0; i < kWarpWidth; ++i) {
    const WarpPoint& top = edge_top[i];
    const WarpPoint& bottom = edge_bottom[kWarpWidth - 1 - i];
    warp_columns.x[i] = to_fixed(top.x);
    warp_columns.y[i] = to_fixed(top.y);
    warp_columns.dx[i] = to_fixed((static_cast<long double>(bottom.x) - top.x) * kInv199);
    warp_columns.dy[i] = to_fixed((static_cast<long double>(bottom.y) - top.y) * kInv199);
  }
  long double v = 0.0L;
  for (int j = 0; j < kWarpHeight; ++j) {
    const WarpPoint& left = edge_left[kWarpHeight - 1 - j];
    const WarpPoint& right = edge_right[j];
    warp_rows[j] = {
        to_fixed(row_start(left.x, corner_00.x, corner_01.x, v)),
        to_fixed(row_start(left.y, corner_00.y, corner_01.y, v)),
        to_fixed(row_step(left.x, right.x, corner_00.x, corner_10.x, corner_01.x, corner_11.x, v)),
        to_fixed(row_step(left.y, right.y, corner_00.y, corner_10.y, corner_01.y, corner_11.y, v)),
    };
    v += kInv199;
  }
}

namespace {

// Walks one screen row: hands the picture column and row that screen column i
// samples to emit(i, x, y), and advances warp_columns by one row. 32-bit
// additions wrap, as the fixed-point arithmetic expects; unsigned arithmetic
// says so in C++. The row correction is an induction the compiler runs several
// columns at a time.
template <typename Emit>
inline void walk_warp_row(const WarpRowState& row, Emit emit) {
  uint32_t rx = static_cast<uint32_t>(row.rx), ry = static_cast<uint32_t>(row.ry);
  const uint32_t sx = static_cast<uint32_t>(row.sx), sy = static_cast<uint32_t>(row.sy);
  WarpColumns& c = warp_columns;
  for (int i = 0; i < kWarpWidth; ++i) {
    const uint32_t x = static_cast<uint32_t>(c.x[i]), y = static_cast<uint32_t>(c.y[i]);
    emit(i, static_cast<int32_t>(x + rx) >> 20, static_cast<int32_t>(y + ry) >> 20);
    rx += sx;
    ry += sy;
    c.x[i] = static_cast<int32_t>(x + static_cast<uint32_t>(c.dx[i]));
    c.y[i] = static_cast<int32_t>(y + static_cast<uint32_t>(c.dy[i]));
  }
}

#if !(defined(__SSE2__) && defined(__x86_64__))
// The picture offsets of one row, worked out in vectors before any byte is
// fetched.
void warp_row_offsets(const WarpRowState& row, int32_t* __restrict offsets) {
  walk_warp_row(row, [offsets](int i, int32_t x, int32_t y) { offsets[i] = y * kScreenWidth + x; });
}

// Without a vector gather the bytes are fetched with scalar loads, four to a
// 32-bit store.
void fetch_row(const uint8_t* __restrict picture, const int32_t* __restrict offsets,
               uint8_t* __restrict out) {
  static_assert(kWarpWidth % 4 == 0);
  for (int i = 0; i < kWarpWidth; i += 4) {
    const uint8_t four[4] = {picture[offsets[i]], picture[offsets[i + 1]],
                             picture[offsets[i + 2]], picture[offsets[i + 3]]};
    std::memcpy(out + i, four, 4);
  }
}
#endif

#if defined(__SSE2__) && defined(__x86_64__)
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
#endif

}  // namespace

void warp_row_positions(const WarpRowState& row, int32_t* __restrict xs, int32_t* __restrict ys) {
  walk_warp_row(row, [xs, ys](int i, int32_t x, int32_t y) {
    xs[i] = x;
    ys[i] = y;
  });
}

void render_warp() {
  prepare_warp_patch();
  const uint8_t* const picture = scene_picture;
  uint8_t* const frame = back_buffer;
#if defined(__SSE2__) && defined(__x86_64__)
  static_assert(kWarpHeight % 2 == 0);
  for (int j = 0; j < kWarpHeight; j += 2)
    warp_row_pair_sse2(warp_rows[j], warp_rows[j + 1], picture, frame + row_offsets[j],
                       frame + row_offsets[j + 1]);
#else
  alignas(16) int32_t offsets[kWarpWidth];
  for (int j = 0; j < kWarpHeight; ++j) {
    warp_row_offsets(warp_rows[j], offsets);
    fetch_row(picture, offsets, frame + row_offsets[j]);
  }
#endif
}

WarpExtent measure_warp_extent() {
  prepare_warp_patch();
  int32_t xs[kWarpWidth], ys[kWarpWidth];
  WarpExtent e{INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN};
  for (int j = 0; j < kWarpHeight; ++j) {
    warp_row_positions(warp_rows[j], xs, ys);
    for (int i = 0; i < kWarpWidth; ++i) {
      e.min_x = std::min(e.min_x, xs[i]);
      e.max_x = std::max(e.max_x, xs[i]);
      e.min_y = std::min(e.min_y, ys[i]);
      e.max_y = std::max(e.max_y, ys[i]);
    }
  }
  return e;
}

namespace {

void warp_frame() {
  animate_warp_points();
  sample_warp_edges();
  render_warp();
  std::memcpy(screen, back_buffer, kFrameBytes);
  check_escape();
}

}  // namespace

void warp_scene() {
  do {
    warp_frame();
  } while (ticks.load() <= kWarpHoldEndTick);
  do {
    set_brightness(kWarpHoldEndTick + 1 - ticks.load());
    warp_frame();
  } while (ticks.load() <= kWarpFadeEndTick);
}
