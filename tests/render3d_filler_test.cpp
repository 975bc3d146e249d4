// The triangle filler: row and column ownership, clipping and the 8.8 span.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "frame/shared.h"
#include "render3d/gouraud_filler.h"
#include "support/own_buffers.h"

namespace {

// Never a colour the cases use, so it marks untouched bytes.
constexpr uint8_t kUntouched = 0xFF;

// The filler writes only back_buffer; each test points it at its own frame
// (65536 bytes, as the real block's usable size).
class FillerTest : public ::testing::Test {
 protected:
  void SetUp() override { clear(); }
  void clear() { std::fill(frame_.begin(), frame_.end(), kUntouched); }
  uint8_t at(int x, int y) const { return frame_[y * 320 + x]; }
  std::vector<uint8_t> snapshot() const { return {frame_.begin(), frame_.begin() + 64000}; }
  bool beyond_frame_untouched() const {
    for (size_t i = 64000; i < frame_.size(); ++i) {
      if (frame_[i] != kUntouched) return false;
    }
    return true;
  }

  OwnBuffers own_;
  std::vector<uint8_t>& frame_ = own_.back;
};

using ExpectedPixel = std::function<std::optional<uint8_t>(int x, int y)>;

struct FillCase {
  const char* name;
  tri_vertex p0, p1, p2;
  ExpectedPixel expected;  // nullopt: the pixel stays untouched
};

// Each case gives the whole frame: every written pixel and every untouched
// one.
TEST_F(FillerTest, CasesCoverExactlyTheirPixels) {
  const FillCase cases[] = {
      {"all corners on one row", {10, 10, 3}, {20, 10, 3}, {15, 10, 3},
       [](int, int) { return std::nullopt; }},
      {"all corners on one line", {0, 0, 5}, {10, 10, 5}, {20, 20, 5},
       [](int, int) { return std::nullopt; }},
      {"right triangle", {0, 0, 64}, {100, 0, 64}, {0, 100, 64},
       [](int x, int y) -> std::optional<uint8_t> {
         if (y <= 99 && x <= 99 - y) return 64;
         return std::nullopt;
       }},
      // The pointed top row is empty; the bottom row is not drawn.
      {"flat bottom", {50, 10, 1}, {30, 30, 1}, {70, 30, 1},
       [](int x, int y) -> std::optional<uint8_t> {
         if (y >= 11 && y <= 29 && x >= 60 - y && x < 40 + y) return 1;
         return std::nullopt;
       }},
      // Colour falls by half a step per pixel: the accumulator steps down
      // with its 16-bit wrap and each pixel is the floor of its colour.
      {"colour decreasing to the right", {0, 0, 64}, {128, 0, 0}, {0, 128, 64},
       [](int x, int y) -> std::optional<uint8_t> {
         if (y < 128 && x < 128 - y) return static_cast<uint8_t>(std::floor(64 - x / 2.0));
         return std::nullopt;
       }},
      // Wider than the frame on both sides and below it.
      {"covering the frame", {-500, 0, 7}, {1000, 0, 7}, {250, 900, 7},
       [](int x, int) -> std::optional<uint8_t> {
         if (x == 319) return std::nullopt;
         return 7;
       }},
  };
  for (const FillCase& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    fill_gouraud_triangle(c.p0, c.p1, c.p2);
    int wrong = 0;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        const std::optional<uint8_t> want = c.expected(x, y);
        const uint8_t got = at(x, y);
        if (got != want.value_or(kUntouched) && ++wrong <= 5) {
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int(got) << ", want "
                        << (want ? int(*want) : -1);
        }
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(beyond_frame_untouched());
  }
}

// Clipping at a border keeps the pixels the triangle has inside the frame: a
// shifted copy of a triangle that fits matches it pixel for pixel wherever
// both lie in the frame.
struct ClipCase {
  const char* name;
  int dx, dy;
};

TEST_F(FillerTest, ClippedRowsMatchTheUnclippedTriangle) {
  // A shaded triangle that fits inside the frame, colours varying both ways.
  const tri_vertex a{40, 20, 10}, b{150, 60, 90}, c{70, 150, 40};
  fill_gouraud_triangle(a, b, c);
  const std::vector<uint8_t> whole = snapshot();

  const ClipCase cases[] = {
      {"past the top", 0, -80},
      {"past the bottom", 0, 120},
      {"past the right", 230, 0},
  };
  for (const ClipCase& cc : cases) {
    SCOPED_TRACE(cc.name);
    clear();
    fill_gouraud_triangle({a.x + cc.dx, a.y + cc.dy, a.colour}, {b.x + cc.dx, b.y + cc.dy, b.colour},
                          {c.x + cc.dx, c.y + cc.dy, c.colour});
    int compared = 0;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        const int sx = x - cc.dx, sy = y - cc.dy;
        const bool source_in_frame = sx >= 0 && sx < 320 && sy >= 0 && sy < 200;
        const uint8_t want = x == 319 || !source_in_frame ? kUntouched : whole[sy * 320 + sx];
        ASSERT_EQ(at(x, y), want) << "(" << x << ", " << y << ")";
        compared += want != kUntouched;
      }
    }
    EXPECT_GT(compared, 500);  // the clipped part still has pixels to compare
    EXPECT_TRUE(beyond_frame_untouched());
  }
}

// Past the left border a span starts at column 0 with the left edge's colour
// on that row: the colour is not advanced across the clipped part, so the row
// reads as the unclipped row from its own left end.
TEST_F(FillerTest, LeftClipStartsWithTheEdgeColour) {
  const tri_vertex a{40, 20, 10}, b{150, 60, 90}, c{70, 150, 40};
  fill_gouraud_triangle(a, b, c);
  const std::vector<uint8_t> whole = snapshot();
  const int dx = -60;
  clear();
  fill_gouraud_triangle({a.x + dx, a.y, a.colour}, {b.x + dx, b.y, b.colour}, {c.x + dx, c.y, c.colour});
  int clipped_rows = 0;
  for (int y = 0; y < 200; ++y) {
    int first = -1, last = -1;
    for (int x = 0; x < 320; ++x) {
      if (whole[y * 320 + x] != kUntouched) {
        if (first < 0) first = x;
        last = x;
      }
    }
    if (first < 0) {
      for (int x = 0; x < 320; ++x) ASSERT_EQ(at(x, y), kUntouched);
      continue;
    }
    const int shifted_first = first + dx;
    const int start = shifted_first < 0 ? 0 : shifted_first;
    clipped_rows += shifted_first < 0;
    const int count = last + dx + 1 - start;
    for (int x = 0; x < 320; ++x) {
      const bool inside = x >= start && x < start + count;
      const uint8_t want = inside ? whole[y * 320 + first + (x - start)] : kUntouched;
      ASSERT_EQ(at(x, y), want) << "(" << x << ", " << y << ")";
    }
  }
  EXPECT_GT(clipped_rows, 50);
}

// Two triangles sharing an edge: each pixel on it belongs to exactly one, and
// together they leave no gap along it.
TEST_F(FillerTest, SharedEdgeIsOwnedOnce) {
  struct Quad {
    const char* name;
    tri_vertex p, q, r, s;  // split along p-r
  };
  const Quad quads[] = {
      {"square", {0, 0, 1}, {100, 0, 1}, {100, 100, 1}, {0, 100, 1}},
      {"slanted", {13, 7, 1}, {201, 40, 1}, {150, 180, 1}, {20, 120, 1}},
      {"steep", {160, -20, 1}, {190, 90, 1}, {150, 230, 1}, {120, 100, 1}},
  };
  for (const Quad& qd : quads) {
    SCOPED_TRACE(qd.name);
    clear();
    fill_gouraud_triangle(qd.p, qd.q, qd.r);
    const std::vector<uint8_t> first = snapshot();
    clear();
    fill_gouraud_triangle(qd.r, qd.s, qd.p);
    const std::vector<uint8_t> second = snapshot();
    int rows = 0;
    for (int y = 0; y < 200; ++y) {
      int runs = 0;
      bool inside = false;
      for (int x = 0; x < 320; ++x) {
        const bool in_first = first[y * 320 + x] != kUntouched;
        const bool in_second = second[y * 320 + x] != kUntouched;
        ASSERT_FALSE(in_first && in_second) << "(" << x << ", " << y << ") drawn twice";
        const bool now = in_first || in_second;
        if (now && !inside) ++runs;
        inside = now;
      }
      ASSERT_LE(runs, 1) << "row " << y << " has a gap";
      rows += runs;
    }
    EXPECT_GT(rows, 80);
  }
}

// The corner order on equal rows must not matter to which pixels are drawn.
TEST_F(FillerTest, CornerOrderDoesNotChangeThePixels) {
  const tri_vertex a{30, 40, 20}, b{200, 40, 60}, c{90, 170, 100};
  fill_gouraud_triangle(a, b, c);
  const std::vector<uint8_t> reference = snapshot();
  const tri_vertex orders[][3] = {{a, c, b}, {b, a, c}, {b, c, a}, {c, a, b}, {c, b, a}};
  for (const auto& o : orders) {
    clear();
    fill_gouraud_triangle(o[0], o[1], o[2]);
    EXPECT_EQ(snapshot(), reference);
  }
}

}  // namespace
