// The refraction scene's ring field and its two moving windows.
#include <cmath>
#include <cstring>

#include "driver/shared.h"
#include "scenes/middle/picture_distortion.h"
#include "scenes/middle/refraction.h"

RingWindowOffsets ring_windows;

void build_ring_table() {
  uint8_t* ring_table = buffer_c;
  const long double frequency = 0.2f;  // radians per pixel of distance
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      // Exact in single precision: the sum is at most 35600.
      const float squared = static_cast<float>((160 - x) * (160 - x) + (100 - y) * (100 - y));
      // The table root's 1/128 steps in distance show as the rings' terraces.
      const long double r = fast_sqrt(squared);
      const long double level = (std::cos(r * frequency) + 1.0L) * 26.0L;
      ring_table[y * kScreenWidth + x] = static_cast<uint8_t>(std::lrint(level));
    }
  }
}

RingWindowOffsets ring_window_offsets(int32_t ticks_now) {
  const long double t = ticks_now;
  const long double a = 0.0118682384f;  // 0.68 degrees per tick
  const long double b = 0.0160570294f;  // 0.92
  const long double c = 0.0188495554f;  // 1.08
  const long double d = 0.0258308724f;  // 1.48
  RingWindowOffsets w;
  w.ox1 = static_cast<int32_t>(std::lrint(((std::cos(a * t) + 1) + (std::sin(d * t) + 1)) * 40));
  w.oy1 = static_cast<int32_t>(std::lrint(((std::cos(b * t) + 1) + (std::cos(c * t) + 1)) * 20));
  w.ox2 = static_cast<int32_t>(std::lrint((std::cos(c * t) + 1) * 60));
  w.oy2 = static_cast<int32_t>(std::lrint((std::cos(d * t) + 1) * 40));
  return w;
}

void place_ring_windows() {
  ring_windows = ring_window_offsets(ticks);
  sum_ring_windows();
}

void sum_ring_windows() {
  const uint8_t* ring_table = buffer_c;
  const RingWindowOffsets w = ring_windows;
  for (int y = 0; y < 100; ++y) {
    const uint8_t* first = ring_table + row_offsets[y + w.oy1] + w.ox1;
    const uint8_t* second = ring_table + row_offsets[y + w.oy2] + w.ox2;
    uint8_t* out = buffer_s + y * 160;
    // Both terms are at most 52, so the byte sum never wraps.
    for (int x = 0; x < 160; ++x) out[x] = static_cast<uint8_t>(first[x] + second[x]);
  }
}

void double_pixels() {
  for (int y = 0; y < 100; ++y) {
    const uint8_t* in = buffer_s + y * 160;
    uint8_t* out = buffer_b + 2 * y * kScreenWidth;
    for (int x = 0; x < 160; ++x) {
      out[2 * x] = in[x];
      out[2 * x + 1] = in[x];
    }
    std::memcpy(out + kScreenWidth, out, kScreenWidth);
  }
}
