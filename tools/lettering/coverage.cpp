#include "coverage.h"

#include <cmath>

namespace {
// Length of the overlap of [a0, a1) with the unit cell [i, i + 1).
double overlap(double a0, double a1, int i) {
  return std::max(0.0, std::min(a1, i + 1.0) - std::max(a0, static_cast<double>(i)));
}
}  // namespace

void fill_rect(Coverage& canvas, double x0, double y0, double x1, double y1) {
  for (int y = static_cast<int>(std::floor(y0)); y < std::ceil(y1); ++y)
    for (int x = static_cast<int>(std::floor(x0)); x < std::ceil(x1); ++x)
      canvas.add(x, y, overlap(x0, x1, x) * overlap(y0, y1, y));
}
