#include "icon_painter.h"

#include <algorithm>
#include <cmath>

namespace {

struct Colour {
  double r, g, b;
};

Colour mix(Colour a, Colour b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Distance from p to the quadratic Bezier curve a-c-b, and the curve
// parameter of the nearest point, by sampling (the icon is tiny).
double curve_distance(double px, double py, double ax, double ay, double cx, double cy, double bx,
                      double by, double* t_out) {
  double best = 1e9;
  for (int i = 0; i <= 96; ++i) {
    const double t = i / 96.0, u = 1 - t;
    const double x = u * u * ax + 2 * u * t * cx + t * t * bx;
    const double y = u * u * ay + 2 * u * t * cy + t * t * by;
    const double d = std::hypot(px - x, py - y);
    if (d < best) best = d, *t_out = t;
  }
  return best;
}

// Colour of the point (x, y) in a unit square, y downwards.
Colour sample(double x, double y) {
  const Colour night_top{10, 14, 40}, night_bottom{34, 26, 72};
  Colour c = mix(night_top, night_bottom, y);
  // Stars: fixed points, small soft discs.
  static const double stars[][3] = {{0.18, 0.16, 0.012}, {0.34, 0.30, 0.008}, {0.12, 0.44, 0.009},
                                    {0.52, 0.12, 0.010}, {0.86, 0.62, 0.008}, {0.28, 0.78, 0.007}};
  for (const auto& s : stars)
    if (std::hypot(x - s[0], y - s[1]) < s[2]) c = {230, 230, 250};
  // The crescent: a disc with an offset disc taken away, and a faint halo.
  const double mx = 0.66, my = 0.32, mr = 0.20;
  const double d_moon = std::hypot(x - mx, y - my);
  const double d_bite = std::hypot(x - (mx - 0.09), y - (my - 0.05));
  if (d_moon < mr + 0.06 && d_bite > mr * 0.95)
    c = mix(c, {90, 90, 140}, 0.35 * std::clamp((mr + 0.06 - d_moon) / 0.06, 0.0, 1.0));
  if (d_moon < mr && d_bite > mr * 0.95) c = mix({255, 244, 200}, {240, 214, 140}, (y - my + mr) / (2 * mr));
  // The bird: two wings curving up from the body, thick at the body and
  // thin at the tips.
  const double bx = 0.38, by = 0.72;
  double t;
  const double left = curve_distance(x, y, bx, by, bx - 0.08, by - 0.14, bx - 0.21, by - 0.12, &t);
  const double left_width = 0.028 * (1 - t) + 0.005;
  double t2;
  const double right = curve_distance(x, y, bx, by, bx + 0.07, by - 0.15, bx + 0.22, by - 0.17, &t2);
  const double right_width = 0.028 * (1 - t2) + 0.005;
  if (left < left_width || right < right_width || std::hypot(x - bx, (y - by) * 1.6) < 0.028)
    c = {236, 240, 255};
  return c;
}

}  // namespace

std::vector<uint8_t> paint_icon(int width) {
  // 4x4 samples per pixel for smooth edges.
  constexpr int kSamples = 4;
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * width * 3);
  for (int py = 0; py < width; ++py)
    for (int px = 0; px < width; ++px) {
      Colour sum{0, 0, 0};
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          const Colour c = sample((px + (sx + 0.5) / kSamples) / width, (py + (sy + 0.5) / kSamples) / width);
          sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
        }
      const double n = kSamples * kSamples;
      uint8_t* out = &rgb[(static_cast<size_t>(py) * width + px) * 3];
      out[0] = static_cast<uint8_t>(std::lround(sum.r / n));
      out[1] = static_cast<uint8_t>(std::lround(sum.g / n));
      out[2] = static_cast<uint8_t>(std::lround(sum.b / n));
    }
  return rgb;
}
