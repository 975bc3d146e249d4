#include "greetings.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "layout.h"

namespace {

constexpr int kRampBase = 224;
constexpr int kWhite = 255;

// The ramp steps (k of 224 + k) that lettering edges may use; the nearest one
// to the pixel's coverage is taken.
uint8_t ramp_colour(double coverage, const std::vector<int>& steps, uint8_t background) {
  const double target = coverage * 31.0;
  int best = 0;
  for (int k : steps)
    if (std::abs(k - target) < std::abs(best - target)) best = k;
  return best == 0 ? background : static_cast<uint8_t>(kRampBase + best);
}

void check_centred(const Bitmap& b, uint8_t background, int inset, double cx, double cy) {
  InkCentre c = ink_centre(b, background, inset);
  if (!c.any || std::abs(c.x - cx) > 0.5 || std::abs(c.y - cy) > 0.5)
    throw std::runtime_error("lettering of " + b.name + " is off centre");
}

}  // namespace

Bitmap make_greetings_caption(FontRenderer& fonts) {
  // Small letters on the picture's own background (colour 0): hinting keeps
  // the stems sharp; the edge greys are 238, 241 and 248.
  const int width = 101, height = 14;
  const TextStyle style{"DejaVuSans-Bold.ttf", 0.06, true};
  Coverage canvas(width, height);
  PlacedText placed = fit_line(fonts, style, "GREETINGS", width - 4, height - 3,
                               width / 2.0, height / 2.0);
  draw_placed(fonts, placed, canvas);
  Bitmap b{"greetings_caption", width, height, 0, 0, {}};
  for (double v : canvas.value) b.pixels.push_back(ramp_colour(v, {0, 14, 17, 24, 31}, 0));
  check_centred(b, 0, 0, width / 2.0, height / 2.0);
  return b;
}

std::vector<Bitmap> make_name_plates(FontRenderer& fonts) {
  // The open projects the show stands on.
  struct PlateDesign {
    int width, height, column, row;
    const char* name;
  };
  const PlateDesign designs[] = {
      {114, 35, 10, 140, "libxmp"},
      {107, 35, 203, 140, "Debian"},
      {99, 29, 210, 40, "GCC"},
      {84, 35, 50, 140, "SDL"},
  };
  // Hinted, so the stems land on whole pixels and only a few edge greys remain.
  const TextStyle style{"DejaVuSans-Bold.ttf", 0.03, true};
  std::vector<Bitmap> plates;
  int n = 0;
  for (const PlateDesign& d : designs) {
    Coverage canvas(d.width, d.height);
    PlacedText placed = fit_line(fonts, style, d.name, d.width - 16, d.height - 12,
                                 d.width / 2.0, d.height / 2.0);
    draw_placed(fonts, placed, canvas);
    Bitmap b{"name_plate_" + std::to_string(++n), d.width, d.height, d.column, d.row, {}};
    for (int y = 0; y < d.height; ++y)
      for (int x = 0; x < d.width; ++x) {
        const bool frame = x == 0 || y == 0 || x == d.width - 1 || y == d.height - 1;
        b.pixels.push_back(frame ? kWhite
                                 : ramp_colour(canvas.at(x, y), {0, 10, 14, 17, 20, 24, 31}, kRampBase));
      }
    check_centred(b, kRampBase, 1, d.width / 2.0, d.height / 2.0);
    plates.push_back(std::move(b));
  }
  return plates;
}
