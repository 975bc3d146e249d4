// The refraction scene's ring field and its two moving windows.
#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <cstring>

#include "frame/shared.h"
#include "scenes/middle/refraction.h"
#include "scenes/picture/picture_distortion.h"

RingWindowOffsets ring_windows;

namespace {

// Row helpers over distinct buffers, so the compiler may vectorise them.
void add_rows(uint8_t* __restrict out, const uint8_t* __restrict first,
              const uint8_t* __restrict second, int count) {
  // Both terms are at most 52, so the byte sum never wraps.
  for (int x = 0; x < count; ++x) out[x] = static_cast<uint8_t>(first[x] + second[x]);
}

void double_row(uint8_t* __restrict out, const uint8_t* __restrict in) {
  for (int x = 0; x < 160; ++x) {
    out[2 * x] = in[x];
    out[2 * x + 1] = in[x];
  }
}

}  // namespace

void build_ring_table() {
  uint8_t* ring_table = buffer_c;
  const long double frequency = 0.2f;  // radians per pixel of distance
  // fast_sqrt keeps 7 mantissa bits (the low 16 bits of its result are 0), so
  // the field's 64000 distances take only a few hundred values, each told
  // apart by the top 16 bits of the float. Each
  // value's level is worked out once, by the same extended-precision rule,
  // and looked up for every other pixel at that distance: the cosine, which
  // software-emulated extended precision makes dear, runs once per value.
  static int16_t level_of_distance[1 << 16];
  std::fill(std::begin(level_of_distance), std::end(level_of_distance), int16_t{-1});
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      // Exact in single precision: the sum is at most 35600.
      const float squared = static_cast<float>((160 - x) * (160 - x) + (100 - y) * (100 - y));
      // The table root's 1/128 steps in distance show as the rings' terraces.
      const float root = fast_sqrt(squared);
      int16_t& level = level_of_distance[std::bit_cast<uint32_t>(root) >> 16];
      if (level < 0) {
        const long double r = root;
        level = static_cast<int16_t>(std::lrint((std::cos(r * frequency) + 1.0L) * 26.0L));
      }
      ring_table[y * kScreenWidth + x] = static_cast<uint8_t>(level);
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
    add_rows(buffer_s + y * 160, first, second, 160);
  }
}

void double_pixels() {
  for (int y = 0; y < 100; ++y) {
    uint8_t* out = buffer_b + 2 * y * kScreenWidth;
    double_row(out, buffer_s + y * 160);
    std::memcpy(out + kScreenWidth, out, kScreenWidth);
  }
}
