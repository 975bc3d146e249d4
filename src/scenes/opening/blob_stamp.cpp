// The frame's pixels: the sprite stamped at every point into back_buffer,
// smoothed into screen.
#include <cmath>
#include <cstring>

#include "frame/shared.h"
#include "scenes/opening/blob_constants.h"
#include "scenes/opening/blob_curve.h"
#include "scenes/opening/blob_sprite.h"

using namespace blob;

namespace {

// blob_sprite with each row padded to 16 bytes of which the last 3 are 0, so
// a row is stamped as one 16-byte saturating add.
struct WideSprite {
  uint8_t value[kSpriteSize][16];
};

constexpr WideSprite make_wide_sprite() {
  WideSprite w{};
  for (int r = 0; r < kSpriteSize; ++r) {
    for (int c = 0; c < kSpriteSize; ++c) w.value[r][c] = blob_sprite.value[r][c];
  }
  return w;
}

constexpr WideSprite wide_sprite = make_wide_sprite();

// Corners up to here leave room for the 3 padding bytes in the same row.
constexpr int32_t kMaxWideCornerX = kScreenWidth - 16;

// Byte arithmetic is exact here: targets are at most 63 and sprite values at
// most 8, so a sum never leaves a byte. Written this way, with a width known
// at compile time and the row and the sprite declared apart, GCC and clang
// (for WebAssembly SIMD too) turn a row into one vector add and one minimum.
template <int kWidth>
inline void saturating_add_row(uint8_t* __restrict target, const uint8_t* __restrict add) {
  for (int c = 0; c < kWidth; ++c) {
    const uint8_t v = static_cast<uint8_t>(target[c] + add[c]);
    target[c] = v < kSaturation ? v : kSaturation;
  }
}

// out[p] for the n positions from in: the byte itself, its right neighbour and
// the bytes one row below and above, averaged, one step darker. Four values of
// at most 63 sum to at most 252, so the sum fits a byte and the compiler can
// do sixteen positions per vector; the restrict qualifiers tell it the frames
// are distinct.
void smooth_span(const uint8_t* __restrict in, uint8_t* __restrict out, int n) {
  for (int p = 0; p < n; ++p) {
    const uint8_t sum =
        static_cast<uint8_t>(in[p] + in[p + 1] + in[p + kScreenWidth] + in[p - kScreenWidth]);
    const uint8_t v = sum >> 2;
    out[p] = static_cast<uint8_t>(v - (v != 0));
  }
}

// stamp_sprite's body, inlined into the frame's loop over the points so the
// sprite's rows stay in registers from one stamp to the next.
[[gnu::always_inline]] inline void stamp_at(int32_t x, int32_t y) {
  if (!sprite_corner_inside(x, y)) return;
  uint8_t* const frame = back_buffer;
  if (x <= kMaxWideCornerX) {
    // Rows a screen width apart, all thirteen written out: no table look-up
    // or loop counter per row.
    uint8_t* const corner = frame + row_offsets[y] + x;
#pragma GCC unroll 13
    for (int r = 0; r < kSpriteSize; ++r)
      saturating_add_row<16>(corner + r * kScreenWidth, wide_sprite.value[r]);
  } else {
    for (int r = 0; r < kSpriteSize; ++r)
      saturating_add_row<kSpriteSize>(frame + row_offsets[y + r] + x, wide_sprite.value[r]);
  }
}

}  // namespace

void stamp_sprite(int32_t x, int32_t y) { stamp_at(x, y); }

void smooth_to_screen() {
  smooth_span(back_buffer + kScreenWidth, screen + kScreenWidth, kFrameBytes - 2 * kScreenWidth);
}

void finish_blob_frame(int32_t t_angle) {
  rotate_points(t_angle);
  // Saturating additions of non-negative values give min(total, 63) in any
  // order. Neighbouring points overlap, and a stamp that reads bytes the one
  // before it has just written waits for them. Points eight apart on the
  // curve still often lie within a 16-byte row of each other; taking every
  // 50th point first keeps consecutive stamps apart.
  constexpr int kStride = 50;
  static_assert(kCurvePoints % kStride == 0);
  for (int first = 0; first < kStride; ++first) {
    for (int i = first; i < kCurvePoints; i += kStride) {
      stamp_at(static_cast<int32_t>(std::lrint(curve_points[i].x)) + kOffsetX,
               static_cast<int32_t>(std::lrint(curve_points[i].y)) + kOffsetY);
    }
  }
  smooth_to_screen();
  std::memset(back_buffer, 0, kFrameBytes);
}

