// One 8x16 character cell: 16 rows, the leftmost pixel in each row's top bit.
#pragma once

#include <array>
#include <cstdint>

constexpr int kGlyphWidth = 8;
constexpr int kGlyphHeight = 16;

struct Glyph {
  std::array<uint8_t, kGlyphHeight> rows{};
  void set(int x, int y) {
    if (x >= 0 && x < kGlyphWidth && y >= 0 && y < kGlyphHeight)
      rows[y] |= static_cast<uint8_t>(0x80 >> x);
  }
  bool at(int x, int y) const { return rows[y] & (0x80 >> x); }
};
