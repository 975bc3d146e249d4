/*
 * Builds the picture's silhouettes as geometry and tests points against them. The bird is one
 * closed polygon for the even-odd test, while the tree is a flat list of tapered segments, each
 * tested alone. Branch choices come from lattice_hash, so equal arguments grow equal trees.
 */
#include "shapes.h"

#include <cmath>

#include "noise.h"

bool inside_outline(const std::vector<Point>& outline, double x, double y) {
  bool inside = false;
  // j trails i and starts at the last point, so the closing edge is tested too.
  for (size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
    const Point& a = outline[i];
    const Point& b = outline[j];
    // Comparing with > on both ends counts a vertex shared by a rising pair of edges once, and
    // skips horizontal edges, so the division never sees equal y values.
    if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
  }
  return inside;
}

std::vector<Point> moonlark_outline(double x, double y, double scale, double cos_turn,
                                    double sin_turn) {
  // Right half, from the crown of the head round the wing to the tail fork;
  // the left half mirrors it. Units: pixels at scale 1, y downwards.
  static const Point kRightHalf[] = {
      {0, -10},   {1.6, -9.2}, {2.1, -6.8}, {3, -4.2},   {7, -7.2},   {13, -10},
      {19, -9.8}, {25, -8.4},  {31, -6.2},  {27.2, -4.6}, {28.8, -3.6}, {24.4, -2.6},
      {25.4, -1.4}, {20.4, -1}, {15, -0.4}, {9, 1.2},    {4.2, 3.2},  {2.6, 8},
      {4.2, 12.6}, {1.6, 11},  {0, 11.6}};
  std::vector<Point> local(std::begin(kRightHalf), std::end(kRightHalf));
  // Skips both end points, which lie on the axis x = 0 and would otherwise appear twice: 21 points
  // become 40.
  for (int i = static_cast<int>(std::size(kRightHalf)) - 2; i > 0; --i)
    local.push_back({-kRightHalf[i].x, kRightHalf[i].y});
  std::vector<Point> placed;
  for (const Point& p : local)
    placed.push_back({x + scale * (cos_turn * p.x - sin_turn * p.y),
                      y + scale * (sin_turn * p.x + cos_turn * p.y)});
  return placed;
}

namespace {

struct Turn {
  double c, s;
};
// Fixed branching angles (cosine, sine) of 18, 24, 30 and 36 degrees.
constexpr Turn kTurns[] = {{0.9510565162951535, 0.3090169943749474},
                           {0.9135454576426009, 0.4067366430758002},
                           {0.8660254037844387, 0.5},
                           {0.8090169943749475, 0.5877852522924731}};

// Appends one segment, then grows two children from its tip. Depth 0 ends the recursion, so depth
// must not be negative; depth 3 yields 15 segments.
void grow(std::vector<Branch>& out, Point from, Point direction, double length, double width,
          int depth, unsigned seed) {
  const Point to{from.x + direction.x * length, from.y + direction.y * length};
  const double end_width = width * 0.68;
  out.push_back({from, to, width, end_width});
  if (depth == 0) return;
  for (int side = -1; side <= 1; side += 2) {
    // The hash takes in out.size(), so changing the order in which branches are appended changes
    // the tree's shape.
    const double pick = lattice_hash(depth, side, seed + static_cast<unsigned>(out.size()));
    // pick is below 1, so 0.6 gives index 2, the 30 degree turn.
    const Turn t = kTurns[static_cast<int>(pick * 4) & 3];
    const Point d{t.c * direction.x - side * t.s * direction.y, side * t.s * direction.x + t.c * direction.y};
    const double shrink = 0.62 + 0.18 * lattice_hash(side, depth, seed * 7 + static_cast<unsigned>(out.size()));
    grow(out, to, d, length * shrink, end_width, depth - 1, seed * 31 + static_cast<unsigned>(side + 2));
  }
}

}  // namespace

std::vector<Branch> grow_tree(Point root, double height, int depth, unsigned seed) {
  std::vector<Branch> out;
  grow(out, root, {0.0, -1.0}, height * 0.36, height * 0.07, depth, seed);
  return out;
}

bool on_branch(const Branch& b, double x, double y) {
  const double dx = b.to.x - b.from.x, dy = b.to.y - b.from.y;
  const double len2 = dx * dx + dy * dy;
  double t = ((x - b.from.x) * dx + (y - b.from.y) * dy) / len2;
  // Clamping to the segment gives it round ends, which fill the joints between branches. The
  // segment needs a non-zero length, since len2 divides above.
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  const double px = b.from.x + t * dx - x, py = b.from.y + t * dy - y;
  const double half = 0.5 * mix(b.width_from, b.width_to, t);
  return px * px + py * py <= half * half;
}
