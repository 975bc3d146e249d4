// The picture's hand-made shapes: the moonlark's outline and a bare tree.
#pragma once

#include <vector>

struct Point {
  double x, y;
};

// Even-odd test of a closed outline.
bool inside_outline(const std::vector<Point>& outline, double x, double y);

// The bird seen from below, wings spread, head up: placed at (x, y), scaled,
// and turned by the angle whose cosine and sine are given.
std::vector<Point> moonlark_outline(double x, double y, double scale, double cos_turn,
                                    double sin_turn);

// A branching tree as tapered segments.
struct Branch {
  Point from, to;
  double width_from, width_to;
};
std::vector<Branch> grow_tree(Point root, double height, int depth, unsigned seed);
// How much of a branch covers the point: 1 inside, 0 outside (hard edge; the
// picture's supersampling smooths it).
bool on_branch(const Branch& b, double x, double y);
