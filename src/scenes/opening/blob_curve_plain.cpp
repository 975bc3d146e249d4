/*
 * Builds a frame in a fixed order: the shape goes into curve_points, is turned in place, is
 * stamped into back_buffer and is averaged into screen. Rotation overwrites the points, so the
 * shape must be rebuilt first; stamps add up, so back_buffer is cleared last.
 */
#include "scenes/opening/blob_curve_plain.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "frame/shared.h"
#include "scenes/opening/blob_constants.h"
#include "scenes/opening/blob_curve.h"
#include "scenes/opening/blob_sprite.h"

using namespace blob;

void stamp_sprite_plain(int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x > kMaxCornerX || y > kMaxCornerY) return;
  for (int r = 0; r < kSpriteSize; ++r) {
    for (int c = 0; c < kSpriteSize; ++c) {
      uint8_t& target = back_buffer[row_offsets[y + r] + x + c];
      // The sum is an int, so the cap comes before narrowing: 60 + 10 gives 63.
      target = static_cast<uint8_t>(std::min(target + blob_sprite.value[r][c], int{kSaturation}));
    }
  }
}

void smooth_to_screen_plain() {
  for (int p = kScreenWidth; p < kFrameBytes - kScreenWidth; ++p) {
    // In a row's last column, p + 1 is the next row's first pixel.
    const uint16_t sum = static_cast<uint16_t>(back_buffer[p] + back_buffer[p + 1] +
                                               back_buffer[p + kScreenWidth] +
                                               back_buffer[p - kScreenWidth]);
    uint16_t v = sum / 4;
    // Without the test, 0 - 1 would wrap and show as 255; four 63s give 62.
    if (v > 0) v = v - 1;
    screen[p] = static_cast<uint8_t>(v);
  }
}

void rotate_points_plain(long double angle) {
  const float c = static_cast<float>(cosl(angle));
  const float s = static_cast<float>(sinl(angle));
  for (CurvePoint& p : curve_points) {
    // Copied first, since p.y needs x from before p.x changes.
    const long double x = p.x, y = p.y;
    p.x = static_cast<float>(x * c - y * s);
    p.y = static_cast<float>(x * s + y * c);
  }
}

void draw_blob_frame_plain(int32_t t_shape, int32_t t_angle) {
  build_curve_points_extended(t_shape);
  rotate_points_plain(static_cast<long double>(t_angle) * kRotationRate);
  for (const CurvePoint& p : curve_points) {
    stamp_sprite_plain(static_cast<int32_t>(std::lrint(p.x)) + kOffsetX,
                       static_cast<int32_t>(std::lrint(p.y)) + kOffsetY);
  }
  smooth_to_screen_plain();
  std::memset(back_buffer, 0, kFrameBytes);
}
