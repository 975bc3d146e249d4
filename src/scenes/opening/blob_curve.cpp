#include "scenes/opening/blob_curve.h"

#include <cmath>
#include <cstring>

#include "driver/frame_services.h"
#include "driver/shared.h"
#include "scenes/opening/blob_constants.h"
#include "scenes/opening/blob_sprite.h"

using namespace blob;

CurvePoint curve_points[kCurvePoints];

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
// most 8, so a sum never leaves a byte. Written this way the compiler turns
// each row into one vector add and one vector minimum.
inline void saturating_add_row(uint8_t* target, const uint8_t* add, int width) {
  for (int c = 0; c < width; ++c) {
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

}  // namespace

namespace {

// cos and sin of k * step for k = 0, 1, 2, ...: each call turns the pair on by
// one step. In extended precision the pair drifts by about 1e-16 over the
// curve's 800 steps, far below the 6e-8 that the float results keep.
struct Phasor {
  long double c = 1.0L, s = 0.0L;
  long double step_c, step_s;
  explicit Phasor(long double step) : step_c(cosl(step)), step_s(sinl(step)) {}
  void advance() {
    const long double c2 = c * step_c - s * step_s;
    s = s * step_c + c * step_s;
    c = c2;
  }
};

}  // namespace

void build_curve_points(int32_t t) {
  const long double time = static_cast<long double>(t) * kTimeScale;
  const float a = static_cast<float>(time * kInvTwoPi);
  const float c = static_cast<float>(sinl(kTwo * time));
  const float b = static_cast<float>(sinl(time));
  // x_i = 60 sin(u a) and y_i = 40 (sin(u b) + cos(u c)) with u = i du. The
  // angles grow by du a, du b and du c from one point to the next, so the
  // three waves are turned on step by step instead of taking 2400 sines.
  Phasor wave_x(static_cast<long double>(kParameterStep) * a);
  Phasor wave_b(static_cast<long double>(kParameterStep) * b);
  Phasor wave_c(static_cast<long double>(kParameterStep) * c);
  for (int i = 0; i < kCurvePoints; ++i) {
    curve_points[i].x = static_cast<float>(kAmplitudeX * wave_x.s);
    curve_points[i].y = static_cast<float>(kAmplitudeY * (wave_b.s + wave_c.c));
    wave_x.advance();
    wave_b.advance();
    wave_c.advance();
  }
}

void rotate_points(long double angle) {
  const float c = static_cast<float>(cosl(angle));
  const float s = static_cast<float>(sinl(angle));
  for (CurvePoint& p : curve_points) {
    const long double x = p.x, y = p.y;
    p.x = static_cast<float>(x * c - y * s);
    p.y = static_cast<float>(x * s + y * c);
  }
}

void stamp_sprite(int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x > kMaxCornerX || y > kMaxCornerY) return;
  const int width = x <= kMaxWideCornerX ? 16 : kSpriteSize;
  for (int r = 0; r < kSpriteSize; ++r) {
    uint8_t* target = back_buffer + row_offsets[y + r] + x;
    if (width == 16) {
      saturating_add_row(target, wide_sprite.value[r], 16);
    } else {
      saturating_add_row(target, wide_sprite.value[r], kSpriteSize);
    }
  }
}

void smooth_to_screen() {
  smooth_span(back_buffer + kScreenWidth, screen + kScreenWidth, kFrameBytes - 2 * kScreenWidth);
}

void finish_blob_frame(int32_t t_angle) {
  rotate_points(static_cast<long double>(t_angle) * kRotationRate);
  // Saturating additions of non-negative values give min(total, 63) in any
  // order. Neighbouring points overlap, and a stamp that reads bytes the one
  // before it has just written waits for them; taking every 8th point first
  // keeps consecutive stamps apart.
  constexpr int kStride = 8;
  static_assert(kCurvePoints % kStride == 0);
  for (int first = 0; first < kStride; ++first) {
    for (int i = first; i < kCurvePoints; i += kStride) {
      stamp_sprite(static_cast<int32_t>(std::lrint(curve_points[i].x)) + kOffsetX,
                   static_cast<int32_t>(std::lrint(curve_points[i].y)) + kOffsetY);
    }
  }
  smooth_to_screen();
  std::memset(back_buffer, 0, kFrameBytes);
}

void draw_blob_frame(int32_t t_shape, int32_t t_angle) {
  build_curve_points(t_shape);
  finish_blob_frame(t_angle);
}

void blob_curve_scene() {
  do {
    // The shape and the angle each read the clock; the second may be newer.
    build_curve_points(ticks.load());
    finish_blob_frame(ticks.load());
    check_escape();
  } while (ticks.load() <= kBlobEndTick);
}
