// A greyscale coverage canvas: how much of each pixel the lettering covers,
// 0 (none) to 1 (all), row-major, top row first.
#pragma once

#include <algorithm>
#include <vector>

struct Coverage {
  int width = 0;
  int height = 0;
  std::vector<double> value;

  Coverage(int w, int h) : width(w), height(h), value(static_cast<size_t>(w) * h, 0.0) {}
  double& at(int x, int y) { return value[static_cast<size_t>(y) * width + x]; }
  double at(int x, int y) const { return value[static_cast<size_t>(y) * width + x]; }
  // Adds coverage, saturating at full: abutting glyphs share their edge pixels.
  void add(int x, int y, double amount) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    double& v = at(x, y);
    v = std::min(1.0, v + amount);
  }
};

// Fills the rectangle [x0, x1) x [y0, y1) (fractional edges give partial cover).
void fill_rect(Coverage& canvas, double x0, double y0, double x1, double y1);
