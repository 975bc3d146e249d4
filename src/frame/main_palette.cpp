// main_palette: a warm ramp from dark violet grey through deep red and orange
// to pale yellow, and its faded versions. The ramp is a smooth curve through a
// few fixed colours, so index order follows brightness.
#include "frame/main_palette.h"

#include <array>

namespace {

struct Anchor {
  int index;
  int r, g, b;
};

// The colours the ramp passes through exactly.
constexpr Anchor kAnchors[] = {
    {0, 6, 5, 7},       // dark violet grey
    {20, 22, 7, 10},    // dark wine
    {40, 35, 12, 8},    // deep red
    {60, 43, 16, 9},    // red-orange
    {80, 48, 21, 12},   // burnt orange
    {100, 52, 27, 16},  // orange
    {120, 55, 35, 21},  // amber
    {142, 59, 48, 31},  // light amber
    {163, 63, 63, 44},  // pale yellow
};

// Between two anchors: the mean of a straight line and a smoothstep, rounded
// to nearest; every anchor is met exactly and nothing overshoots.
constexpr int interpolate(int index, int channel) {
  int seg = 0;
  while (seg + 1 < static_cast<int>(std::size(kAnchors)) - 1 && index > kAnchors[seg + 1].index) ++seg;
  const Anchor& a = kAnchors[seg];
  const Anchor& b = kAnchors[seg + 1];
  auto value = [channel](const Anchor& anchor) {
    return channel == 0 ? anchor.r : channel == 1 ? anchor.g : anchor.b;
  };
  double t = static_cast<double>(index - a.index) / (b.index - a.index);
  // Smoothstep between anchors keeps every anchor exact and avoids overshoot.
  double s = t * t * (3.0 - 2.0 * t);
  double lin = value(a) + (value(b) - value(a)) * t;
  double smooth = value(a) + (value(b) - value(a)) * s;
  double v = 0.5 * lin + 0.5 * smooth;
  int rounded = static_cast<int>(v + 0.5);
  return rounded < 0 ? 0 : rounded > 63 ? 63 : rounded;
}

constexpr MainPaletteTables make_tables() {
  MainPaletteTables t{};
  for (int i = 0; i < kMainColours; ++i)
    for (int c = 0; c < 3; ++c) t.main[i][c] = static_cast<uint8_t>(interpolate(i, c));
  // c + (63 - c) * k / 31 and c * (31 - k) / 31, rounded to nearest; with an odd
  // divisor no value lies halfway, so (2x + 31) / 62 rounds exactly.
  for (int k = 0; k < 32; ++k)
    for (int i = 0; i < kMainColours; ++i)
      for (int c = 0; c < 3; ++c) {
        int v = t.main[i][c];
        t.white[k][i][c] = static_cast<uint8_t>((2 * (v * 31 + (63 - v) * k) + 31) / 62);
        t.black[k][i][c] = static_cast<uint8_t>((2 * (v * (31 - k)) + 31) / 62);
      }
  return t;
}

}  // namespace

constinit const MainPaletteTables main_palette_tables = make_tables();
