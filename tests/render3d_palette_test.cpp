// The polygon scenes' ramps and their 32 fade levels.
#include <gtest/gtest.h>

#include <array>

#include "scenes/polygons/capsule_mesh.h"
#include "scenes/polygons/fade_palettes.h"
#include "scenes/polygons/ring_mesh.h"

namespace {

// Builds the ring and capsule palettes and compares chosen colours with expected red, green and
// blue values, then fades a small hand-made palette and checks the rounding at chosen levels. Both
// tests read palettes as flat bytes, three to a colour.
struct CheckRow {
  int colour;
  std::array<int, 3> rgb;
};

std::array<int, 3> colour_of(const ScenePalette& p, int c) {
  // Colour 255 reads bytes 765 to 767, so c must stay within 0..255.
  return {p.bytes[c * 3], p.bytes[c * 3 + 1], p.bytes[c * 3 + 2]};
}

// The grey ramp is shared; 88 (exact 36.5) and 229 (exact 3.5 in blue) are
// the two places the single-precision step decides.
TEST(ScenePalettes, CheckRows) {
  const CheckRow grey_ramp[] = {
      {0, {2, 2, 2}},    {6, {7, 8, 7}},     {12, {12, 14, 12}}, {31, {29, 32, 29}},
      {35, {32, 36, 32}}, {54, {50, 55, 50}}, {56, {52, 57, 52}}, {63, {63, 63, 63}},
      {64, {63, 63, 63}}, {65, {62, 62, 62}}, {88, {37, 41, 37}}, {95, {30, 34, 30}},
      {127, {2, 2, 2}},
  };
  // Colours 128 to 255 differ between the scenes, so these rows are checked against the ring
  // alone. The ramp climbs to white at 191 and 192, then falls back to the dark grey it began
  // with.
  const CheckRow yellow_ramp[] = {
      {128, {2, 2, 2}},    {150, {21, 21, 3}},  {181, {48, 48, 5}},   {182, {50, 50, 11}},
      {186, {56, 56, 34}}, {190, {62, 62, 57}}, {191, {63, 63, 63}},  {192, {63, 63, 63}},
      {196, {58, 58, 42}}, {216, {37, 37, 4}},  {229, {25, 25, 3}},   {255, {2, 2, 2}},
  };
  const CheckRow pink_ramp[] = {
      {128, {2, 2, 2}},    {150, {21, 3, 9}},   {181, {48, 5, 18}},   {182, {50, 11, 22}},
      {186, {56, 34, 40}}, {190, {62, 57, 58}}, {191, {63, 63, 63}},  {192, {63, 63, 63}},
      {196, {58, 42, 47}}, {216, {37, 4, 14}},  {229, {25, 3, 10}},   {255, {2, 2, 2}},
  };
  const ScenePalette ring = ring_palette();
  const ScenePalette capsule = capsule_palette();
  for (const CheckRow& row : grey_ramp) {
    EXPECT_EQ(colour_of(ring, row.colour), row.rgb) << "ring colour " << row.colour;
    EXPECT_EQ(colour_of(capsule, row.colour), row.rgb) << "capsule colour " << row.colour;
  }
  for (const CheckRow& row : yellow_ramp) {
    EXPECT_EQ(colour_of(ring, row.colour), row.rgb) << "ring colour " << row.colour;
  }
  for (const CheckRow& row : pink_ramp) {
    EXPECT_EQ(colour_of(capsule, row.colour), row.rgb) << "capsule colour " << row.colour;
  }
}

TEST(FadePalettes, LevelsScaleTowardBlack) {
  ScenePalette level0{};
  level0.bytes[0] = 63;
  level0.bytes[1] = 2;
  // Blue of colour 255, set so that a fade stopping short of the last byte shows up.
  level0.bytes[767] = 48;
  FadePaletteSet fades;
  fade_palettes(level0, fades);
  struct Example {
    int level;
    int from_63;
    int from_2;
  };
  // Each value is level 0 times (31 - level) / 31, rounded to nearest. From 2, level 7 gives 48/31
  // = 1.55, so 2, while level 8 gives 46/31 = 1.48, so 1.
  const Example examples[] = {{0, 63, 2},  {1, 61, 2},  {2, 59, 2},  {3, 57, 2},
                              {7, 49, 2},  {8, 47, 1},  {16, 30, 1}, {23, 16, 1},
                              {24, 14, 0}, {30, 2, 0},  {31, 0, 0}};
  for (const Example& e : examples) {
    EXPECT_EQ(fades.levels[e.level].bytes[0], e.from_63) << "level " << e.level;
    EXPECT_EQ(fades.levels[e.level].bytes[1], e.from_2) << "level " << e.level;
  }
  EXPECT_EQ(fades.levels[0].bytes[767], 48);
  // The factor is 0 at level 31, so even the three nonzero bytes must reach black.
  for (uint8_t byte : fades.levels[31].bytes) EXPECT_EQ(byte, 0);
}

}  // namespace
