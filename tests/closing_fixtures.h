// Fixtures shared by the swirl and ripple tests: a picture of our own in which
// every pixel differs from its neighbours, and the DAC contents a level means.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "frame/main_palette.h"
#include "platform/backend.h"

namespace closing_fixtures {

// Palette indices 0..163 in a pattern that changes along rows, columns and
// diagonals, so a sample taken from the wrong place shows.
inline std::vector<uint8_t> busy_picture() {
  std::vector<uint8_t> picture(64000);
  for (int r = 0; r < 200; ++r) {
    for (int c = 0; c < 320; ++c) {
      picture[r * 320 + c] = static_cast<uint8_t>((c * 7 + r * 13 + (c * r) % 17) % 164);
    }
  }
  return picture;
}

using MainColours = std::array<uint8_t, kMainColours * 3>;

inline MainColours colours_for_level(int32_t level) {
  MainColours out{};
  const auto& source = level >= 0 ? white_fades[level > 31 ? 31 : level]
                                   : black_fades[level < -31 ? 31 : -level];
  for (int i = 0; i < kMainColours; ++i)
    for (int c = 0; c < 3; ++c) out[i * 3 + c] = source[i][c];
  return out;
}

inline MainColours negative_colours() {
  MainColours out{};
  for (int i = 0; i < kMainColours; ++i)
    for (int c = 0; c < 3; ++c) out[i * 3 + c] = static_cast<uint8_t>(63 - main_palette[i][c]);
  return out;
}

inline MainColours main_colours_of(const Dac& dac) {
  MainColours out{};
  for (int i = 0; i < kMainColours * 3; ++i) out[i] = dac.colours[i];
  return out;
}

}  // namespace closing_fixtures
