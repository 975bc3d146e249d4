// The 164-colour palette of every scene that uses set_brightness, and its
// 2 x 32 faded versions.
#pragma once

#include <cstdint>

inline constexpr int kMainColours = 164;

struct MainPaletteTables {
  uint8_t main[kMainColours][3];
  // white[k]: main moved k/31 of the way to (63, 63, 63), rounded.
  uint8_t white[32][kMainColours][3];
  // black[k]: main moved k/31 of the way to (0, 0, 0), rounded.
  uint8_t black[32][kMainColours][3];
};

extern const MainPaletteTables main_palette_tables;

inline constexpr const auto& main_palette = main_palette_tables.main;
inline constexpr const auto& white_fades = main_palette_tables.white;
inline constexpr const auto& black_fades = main_palette_tables.black;
