// The picture: a dusk lake under a large rising moon, a moonlark crossing
// it, ranges of hills, a bare tree on the near shore. tone(x, y) is the
// brightness at a point, 0 (darkest) to 1 (brightest), in picture pixels.
#pragma once

#include <vector>

#include "shapes.h"

class DuskScene {
 public:
  DuskScene();
  double tone(double x, double y) const;

 private:
  double sky(double x, double y) const;
  double moon(double x, double y, double under) const;
  // Everything above the waterline, which the lake also mirrors.
  double above_water(double x, double y) const;
  double lake(double x, double y) const;
  double near_shore(double x, double y, double under) const;

  std::vector<std::vector<Point>> birds_;
  struct Blade {
    double x, y, height, lean;
  };
  struct Box {
    double left, top, right, bottom;
  };
  std::vector<Branch> tree_;
  Box tree_box_{};
  std::vector<Blade> blades_;
};
