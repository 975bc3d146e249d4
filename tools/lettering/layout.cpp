#include "layout.h"

#include <algorithm>
#include <cmath>

namespace {
bool fits(const InkBox& box, double w, double h) { return box.width() <= w && box.height() <= h; }
}  // namespace

PlacedText fit_line(FontRenderer& fonts, const TextStyle& style, const std::string& text,
                    double max_width, double max_height, double centre_x, double centre_y) {
  // Unhinted ink scales with the size, so one measurement gives the size;
  // hinting moves edges by a fraction of a pixel, so step down until it fits.
  const double reference = 100.0;
  InkBox ref = fonts.measure(style, text, reference);
  double size = reference * std::min(max_width / ref.width(), max_height / ref.height());
  size = std::floor(size * 64.0) / 64.0;
  InkBox box = fonts.measure(style, text, size);
  while (!fits(box, max_width, max_height)) {
    size -= 1.0 / 64.0;
    box = fonts.measure(style, text, size);
  }
  PlacedText placed{style, text, size, 0, 0};
  placed.x = centre_x - 0.5 * (box.left + box.right);
  placed.y = centre_y - 0.5 * (box.top + box.bottom);
  if (style.hinted) placed.y = std::nearbyint(placed.y);
  return placed;
}

void draw_placed(FontRenderer& fonts, const PlacedText& placed, Coverage& canvas) {
  fonts.draw(placed.style, placed.text, placed.pixel_size, placed.x, placed.y, canvas);
}
