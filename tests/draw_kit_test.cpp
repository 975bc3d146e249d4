// The views' drawing kit on small canvases: lines near and across the edges
// land where the stepping rule puts them and nowhere past the canvas, and the
// iso-lines cross the cells where the field passes a level, paired as the
// marching squares pair them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "scenes/draw_kit.h"

namespace {

constexpr Rgb kInk = {200, 100, 50};

// A canvas with guard bytes after it, so a store past its last pixel shows.
struct TestCanvas {
  static constexpr int kGuard = 16;
  int width, height;
  std::vector<uint8_t> bytes;
  TestCanvas(int w, int h) : width(w), height(h), bytes(static_cast<size_t>(w) * h * 3 + kGuard, 0xEE) {
    for (size_t i = 0; i < static_cast<size_t>(w) * h * 3; ++i) bytes[i] = 0;
  }
  ViewCanvas canvas() { return {bytes.data(), width, height}; }
  bool lit(int x, int y) const {
    const uint8_t* p = bytes.data() + (static_cast<size_t>(y) * width + x) * 3;
    return p[0] == kInk.r && p[1] == kInk.g && p[2] == kInk.b;
  }
  bool guard_intact() const {
    for (size_t i = bytes.size() - kGuard; i < bytes.size(); ++i)
      if (bytes[i] != 0xEE) return false;
    return true;
  }
};

// The stepping rule written out plainly: step s of n is the square whose
// corner is floor(start + delta * s / n) less (thickness - 1) / 2, with n the
// longer side rounded up (at least 1), clipped to the canvas.
std::vector<bool> stepped(int width, int height, double x0, double y0, double x1, double y1, int thickness) {
  std::vector<bool> on(static_cast<size_t>(width) * height, false);
  const double dx = x1 - x0, dy = y1 - y0;
  const int steps = std::max(1, static_cast<int>(std::ceil(std::max(std::fabs(dx), std::fabs(dy)))));
  const int before = (thickness - 1) / 2;
  for (int s = 0; s <= steps; ++s) {
    const int px = static_cast<int>(std::floor(x0 + dx * s / steps)) - before;
    const int py = static_cast<int>(std::floor(y0 + dy * s / steps)) - before;
    for (int ty = 0; ty < thickness; ++ty)
      for (int tx = 0; tx < thickness; ++tx) {
        const int x = px + tx, y = py + ty;
        if (x >= 0 && y >= 0 && x < width && y < height) on[static_cast<size_t>(y) * width + x] = true;
      }
  }
  return on;
}

TEST(DrawKit, LinesFollowTheSteppingRuleInsideAtAndAcrossTheEdges) {
  struct Case {
    double x0, y0, x1, y1;
    int thickness;
  };
  // A 24x16 canvas: lines well inside (one to five steps, a power of two of
  // them and not), ending a hair inside or on the last column and row, the
  // first pixel's edge, and running off every side.
  const Case cases[] = {
      {5.2, 4.7, 6.9, 5.1, 1},     {5.2, 4.7, 9.2, 6.7, 1},     {3.5, 3.5, 8.25, 10.75, 1}, {4.0, 4.0, 9.0, 4.0, 2},
      {4.6, 9.3, 12.1, 3.3, 3},    {2.0, 2.0, 22.99, 14.99, 1}, {1.0, 1.0, 21.0, 13.0, 2},  {1.0, 1.0, 20.99, 12.99, 3},
      {0.999, 5.0, 10.0, 5.0, 1}, {0.0, 0.0, 23.5, 15.5, 1},   {-3.2, 7.5, 30.1, 8.5, 2},  {12.0, -5.0, 14.0, 20.0, 3},
      {22.5, 14.5, 23.9, 15.9, 3}, {-100.0, -100.0, -90.0, -95.0, 2}, {5.0, 5.0, 24.5, 10.0, 1},
      {5.0, 13.0, 10.0, 16.5, 1},  {5.0, 5.0, 23.2, 14.2, 2},      {3.0, 3.0, 22.4, 14.4, 3},
  };
  for (const Case& c : cases) {
    TestCanvas target(24, 16);
    ViewCanvas canvas = target.canvas();
    draw_line(canvas, c.x0, c.y0, c.x1, c.y1, kInk, c.thickness);
    const std::vector<bool> expected = stepped(24, 16, c.x0, c.y0, c.x1, c.y1, c.thickness);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 24; ++x)
        ASSERT_EQ(target.lit(x, y), expected[static_cast<size_t>(y) * 24 + x])
            << "line (" << c.x0 << ", " << c.y0 << ") to (" << c.x1 << ", " << c.y1 << ") thickness "
            << c.thickness << " at pixel " << x << ", " << y;
    EXPECT_TRUE(target.guard_intact()) << "line (" << c.x0 << ", " << c.y0 << ") wrote past the canvas";
  }
}

TEST(DrawKit, IsoLinesOfARampAreTheColumnsWhereItPassesEachLevel) {
  // value = column, in 4.4 fixed point; levels every 2^2: the level crosses
  // between centres 3.5 and 4.5 (values 3 and 4) at 4.5, and so on.
  constexpr int kWidth = 16, kHeight = 8;
  std::vector<int32_t> values(kWidth * kHeight);
  for (int j = 0; j < kHeight; ++j)
    for (int i = 0; i < kWidth; ++i) values[j * kWidth + i] = i << 4;
  TestCanvas target(kWidth, kHeight);
  ViewCanvas canvas = target.canvas();
  draw_iso_lines(canvas, field_map(whole_canvas(canvas), kWidth, kHeight), {values.data(), kWidth, kHeight, 4}, 2,
                 kInk, 1);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      // The lines run from the first row of centres to the last: y 0.5 to 7.5.
      const bool on_level = x > 0 && x % 4 == 0 && y < kHeight;
      EXPECT_EQ(target.lit(x, y), on_level) << "pixel " << x << ", " << y;
    }
}

TEST(DrawKit, IsoLinesPairASaddlesFourCrossingsAroundTheCell) {
  // One cell, its high corners top left and bottom right (7), its low ones
  // the others (0), and the level 4 between: the level crosses all four
  // edges. The crossings pair up top with right and bottom with left, two
  // lines cutting off the low corners; the other pairing would cut off the
  // high ones.
  const int32_t values[4] = {7, 0, 0, 7};
  TestCanvas target(40, 40);
  ViewCanvas canvas = target.canvas();
  draw_iso_lines(canvas, field_map(whole_canvas(canvas), 2, 2), {values, 2, 2, 0}, 2, kInk, 1);
  auto lit_near = [&](int cx, int cy) {
    for (int y = cy - 1; y <= cy + 1; ++y)
      for (int x = cx - 1; x <= cx + 1; ++x)
        if (target.lit(x, y)) return true;
    return false;
  };
  EXPECT_TRUE(lit_near(24, 16)) << "the line round the low top right corner";
  EXPECT_TRUE(lit_near(16, 24)) << "the line round the low bottom left corner";
  EXPECT_FALSE(lit_near(14, 14)) << "a line round the high top left corner";
  EXPECT_FALSE(lit_near(26, 26)) << "a line round the high bottom right corner";
}

}  // namespace
