#include "box_drawing.h"

#include <algorithm>
#include <vector>

namespace {

enum Direction { kUp, kRight, kDown, kLeft };

// Line weight of each arm: 0 none, 1 single, 2 double.
struct Arms {
  int w[4];
};

struct BoxEntry {
  char32_t code;
  Arms arms;  // up, right, down, left
};

constexpr BoxEntry kBoxes[] = {
    {0x2500, {{0, 1, 0, 1}}}, {0x2502, {{1, 0, 1, 0}}}, {0x250C, {{0, 1, 1, 0}}},
    {0x2510, {{0, 0, 1, 1}}}, {0x2514, {{1, 1, 0, 0}}}, {0x2518, {{1, 0, 0, 1}}},
    {0x251C, {{1, 1, 1, 0}}}, {0x2524, {{1, 0, 1, 1}}}, {0x252C, {{0, 1, 1, 1}}},
    {0x2534, {{1, 1, 0, 1}}}, {0x253C, {{1, 1, 1, 1}}}, {0x2550, {{0, 2, 0, 2}}},
    {0x2551, {{2, 0, 2, 0}}}, {0x2552, {{0, 2, 1, 0}}}, {0x2553, {{0, 1, 2, 0}}},
    {0x2554, {{0, 2, 2, 0}}}, {0x2555, {{0, 0, 1, 2}}}, {0x2556, {{0, 0, 2, 1}}},
    {0x2557, {{0, 0, 2, 2}}}, {0x2558, {{1, 2, 0, 0}}}, {0x2559, {{2, 1, 0, 0}}},
    {0x255A, {{2, 2, 0, 0}}}, {0x255B, {{1, 0, 0, 2}}}, {0x255C, {{2, 0, 0, 1}}},
    {0x255D, {{2, 0, 0, 2}}}, {0x255E, {{1, 2, 1, 0}}}, {0x255F, {{2, 1, 2, 0}}},
    {0x2560, {{2, 2, 2, 0}}}, {0x2561, {{1, 0, 1, 2}}}, {0x2562, {{2, 0, 2, 1}}},
    {0x2563, {{2, 0, 2, 2}}}, {0x2564, {{0, 2, 1, 2}}}, {0x2565, {{0, 1, 2, 1}}},
    {0x2566, {{0, 2, 2, 2}}}, {0x2567, {{1, 2, 0, 2}}}, {0x2568, {{2, 1, 0, 1}}},
    {0x2569, {{2, 2, 0, 2}}}, {0x256A, {{1, 2, 1, 2}}}, {0x256B, {{2, 1, 2, 1}}},
    {0x256C, {{2, 2, 2, 2}}},
};

bool vertical(int d) { return d == kUp || d == kDown; }
int opposite(int d) { return (d + 2) % 4; }

// Where an arm's lines lie across its own axis: columns for up and down,
// rows for left and right. Single lines sit just left of / above the centre.
std::vector<int> tracks(int direction, int weight) {
  if (weight == 0) return {};
  if (vertical(direction)) return weight == 1 ? std::vector<int>{3} : std::vector<int>{2, 5};
  return weight == 1 ? std::vector<int>{7} : std::vector<int>{5, 9};
}

// The track of a crossing arm closest to (near) or farthest from (far) the
// edge that `direction` starts from.
int crossing_track(int direction, int crossing, int weight, bool near) {
  std::vector<int> t = tracks(crossing, weight);
  bool from_low_edge = direction == kUp || direction == kLeft;
  bool take_min = from_low_edge == near;
  return take_min ? *std::min_element(t.begin(), t.end()) : *std::max_element(t.begin(), t.end());
}

// Draws the line of `direction` at cross position `at`, from the cell edge
// to `stop` along the axis (inclusive).
void draw_arm_line(Glyph* g, int direction, int at, int stop) {
  const int length = vertical(direction) ? kGlyphHeight : kGlyphWidth;
  const bool from_low_edge = direction == kUp || direction == kLeft;
  const int first = from_low_edge ? 0 : stop;
  const int last = from_low_edge ? stop : length - 1;
  for (int i = first; i <= last; ++i) {
    if (vertical(direction))
      g->set(at, i);
    else
      g->set(i, at);
  }
}

int far_edge(int direction) {
  if (direction == kUp) return kGlyphHeight - 1;
  if (direction == kLeft) return kGlyphWidth - 1;
  return 0;
}

int centre(int direction) { return vertical(direction) ? 7 : 3; }

void draw_arms(const Arms& arms, Glyph* g) {
  for (int d = 0; d < 4; ++d) {
    const int weight = arms.w[d];
    if (weight == 0) continue;
    const int side_a = (d + 1) % 4, side_b = (d + 3) % 4;  // the two crossing directions
    if (weight == 1) {
      int stop;
      if (arms.w[opposite(d)]) {
        stop = far_edge(d);  // a straight line crosses whatever it meets
      } else if (arms.w[side_a] && arms.w[side_b]) {
        stop = crossing_track(d, side_a, std::max(arms.w[side_a], arms.w[side_b]), true);
      } else if (arms.w[side_a] || arms.w[side_b]) {
        const int s = arms.w[side_a] ? side_a : side_b;
        stop = crossing_track(d, s, arms.w[s], false);  // a corner reaches the far line
      } else {
        stop = centre(d);
      }
      draw_arm_line(g, d, tracks(d, 1)[0], stop);
      continue;
    }
    // A double arm: each of its two lines belongs to the side it lies on and
    // meets that side's arm at its near line, so the inside stays open.
    const std::vector<int> lines = tracks(d, 2);
    for (int i = 0; i < 2; ++i) {
      // lines[0] is on the left (up/down arms) or top (left/right arms).
      const int side = vertical(d) ? (i == 0 ? kLeft : kRight) : (i == 0 ? kUp : kDown);
      const int other = opposite(side);
      int stop;
      if (arms.w[side]) {
        stop = crossing_track(d, side, arms.w[side], true);
      } else if (arms.w[opposite(d)]) {
        stop = far_edge(d);
      } else if (arms.w[other]) {
        stop = crossing_track(d, other, arms.w[other], false);
      } else {
        stop = centre(d);
      }
      draw_arm_line(g, d, lines[i], stop);
    }
  }
}

void fill(Glyph* g, int x0, int y0, int x1, int y1) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) g->set(x, y);
}

bool draw_block(char32_t c, Glyph* g) {
  switch (c) {
    case 0x2580: fill(g, 0, 0, 8, 8); return true;    // upper half
    case 0x2584: fill(g, 0, 8, 8, 16); return true;   // lower half
    case 0x2588: fill(g, 0, 0, 8, 16); return true;   // full block
    case 0x258C: fill(g, 0, 0, 4, 16); return true;   // left half
    case 0x2590: fill(g, 4, 0, 8, 16); return true;   // right half
    default: break;
  }
  if (c < 0x2591 || c > 0x2593) return false;
  // Shades: a quarter, a half and three quarters of the pixels, in patterns
  // that tile seamlessly from cell to cell.
  for (int y = 0; y < kGlyphHeight; ++y)
    for (int x = 0; x < kGlyphWidth; ++x) {
      const bool quarter = (x + 2 * y) % 4 == 0;  // two pixels a row, offset row by row
      const bool half = (x + y) % 2 == 0;
      const bool on = c == 0x2591 ? quarter : c == 0x2592 ? half : !quarter;
      if (on) g->set(x, y);
    }
  return true;
}

}  // namespace

bool draw_box_character(char32_t c, Glyph* out) {
  *out = Glyph{};
  for (const BoxEntry& e : kBoxes)
    if (e.code == c) {
      draw_arms(e.arms, out);
      return true;
    }
  return draw_block(c, out);
}
