// The square root, the band copy and the table they share. The smoothing pass
// and the displacement live in their own files (smooth_heights.cpp,
// refract_picture.cpp, each with its _sse2 and _scalar forms).
#include "scenes/picture/picture_distortion.h"

#include <array>
#include <bit>
#include <cstring>

#include "frame/shared.h"

namespace {

// floor(sqrt(n)) in integers, so the table is exact and built at compile time.
constexpr uint32_t integer_sqrt(uint32_t n) {
  uint32_t r = 0;
  while ((r + 1) * (r + 1) <= n) ++r;
  return r;
}

// (sqrt((1 + j/128) * m) - 1) * 128 = sqrt((128 + j) * 128 * m) - 128, so the
// floor of the left side is the integer square root of the right side's radicand
// minus 128, with no rounding anywhere.
constexpr std::array<uint16_t, 256> make_sqrt_mantissa_table() {
  std::array<uint16_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    const uint32_t m = i < 128 ? 1 : 2;
    table[i] = static_cast<uint16_t>(integer_sqrt((128 + i % 128) * 128 * m) - 128);
  }
  return table;
}

constexpr std::array<uint16_t, 256> kSqrtMantissa = make_sqrt_mantissa_table();

}  // namespace

const uint16_t sqrt_mantissa_table[256] = {
#define ROW(i) kSqrtMantissa[i], kSqrtMantissa[i + 1], kSqrtMantissa[i + 2], kSqrtMantissa[i + 3]
#define ROW16(i) ROW(i), ROW(i + 4), ROW(i + 8), ROW(i + 12)
    ROW16(0),   ROW16(16),  ROW16(32),  ROW16(48),  ROW16(64),  ROW16(80),
    ROW16(96),  ROW16(112), ROW16(128), ROW16(144), ROW16(160), ROW16(176),
    ROW16(192), ROW16(208), ROW16(224), ROW16(240),
#undef ROW16
#undef ROW
};

float fast_sqrt(float v) {
  if (v == 0.0f) return 0.0f;
  const uint32_t bits = std::bit_cast<uint32_t>(v);
  const int32_t exponent = static_cast<int32_t>((bits >> 23) & 0xFF) - 127;
  const uint32_t mantissa = bits & 0x7FFFFF;
  // An odd exponent leaves a factor 2 under the root: the upper half of the table.
  const uint32_t index = (mantissa >> 16) + ((exponent & 1) ? 128 : 0);
  // Arithmetic shift: floor(e / 2) also for negative e.
  const int32_t half_exponent = exponent >> 1;
  const uint32_t result = (static_cast<uint32_t>(half_exponent + 127) << 23) |
                          (static_cast<uint32_t>(sqrt_mantissa_table[index]) << 16);
  return std::bit_cast<float>(result);
}

void present_band() {
  std::memcpy(screen + kBandOffset, back_buffer + kBandOffset, kBandBytes);
}
