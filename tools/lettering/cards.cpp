/*
 * Renders lines of text as greyscale card bitmaps. make_cards sets each card's size, screen
 * position, font and margins; make_card fits the text inside the margins, draws it over the canvas
 * it is given, reduces the coverage to a few grey levels and measures the resulting ink. Ink
 * centred more than half a pixel from the screen centre on either axis raises an exception, so the
 * list is returned only if every card passes.
 */
#include "cards.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "layout.h"

namespace {

// The card's screen centre, where every card's lettering is centred.
constexpr double kScreenCentreX = 160.0;
constexpr double kScreenCentreY = 100.0;

// Ten grey levels, evenly spread over 0..31: enough for smooth edges, few
// enough that the fades through the grey ramp stay clean.
constexpr int kGreyLevels[] = {0, 3, 7, 11, 14, 17, 21, 24, 28, 31};

// Half coverage gives a target of 15.5, equally far from 14 and 17; the strict comparison keeps
// the earlier, darker level, 14.
uint8_t grey_level(double coverage) {
  const double target = coverage * 31.0;
  int best = 0;
  for (int level : kGreyLevels)
    if (std::abs(level - target) < std::abs(best - target)) best = level;
  return static_cast<uint8_t>(best);
}

Bitmap quantise(const std::string& name, const Coverage& canvas, int x, int y) {
  Bitmap b{name, canvas.width, canvas.height, x, y, {}};
  b.pixels.reserve(canvas.value.size());
  for (double v : canvas.value) b.pixels.push_back(grey_level(v));
  return b;
}

struct CardDesign {
  const char* name;
  int width, height, x, y;
  TextStyle style;
  const char* text;
  double margin_x, margin_y;  // clear space kept around the lettering
};

Bitmap make_card(FontRenderer& fonts, const CardDesign& d, Coverage canvas) {
  // The screen centre in the card's own pixels, which need not be half its size: title_card_3 is
  // 197 wide at x 62, so cx is 98, not 98.5.
  const double cx = kScreenCentreX - d.x;
  const double cy = kScreenCentreY - d.y;
  PlacedText placed = fit_line(fonts, d.style, d.text, d.width - 2 * d.margin_x,
                               d.height - 2 * d.margin_y, cx, cy);
  draw_placed(fonts, placed, canvas);
  Bitmap b = quantise(d.name, canvas, d.x, d.y);
  InkCentre c = ink_centre(b, 0);
  if (!c.any || std::abs(c.x - cx) > 0.5 || std::abs(c.y - cy) > 0.5)
    throw std::runtime_error(std::string("lettering of ") + d.name + " is off centre");
  return b;
}

}  // namespace

std::vector<Bitmap> make_cards(FontRenderer& fonts) {
  const CardDesign group{"title_card_1", 176, 44, 72, 78,
                         {"DejaVuSerif-Bold.ttf", 0.06, false}, "KILNLIGHT", 3, 8};
  const CardDesign presents{"title_card_2", 96, 21, 112, 90,
                            {"DejaVuSerif-Italic.ttf", 0.02, false}, "presents", 2, 1};
  const CardDesign title{"title_card_3", 197, 28, 62, 86,
                         {"DejaVuSerif-Bold.ttf", 0.10, false}, "MOONLARK", 2, 1};
  const CardDesign end{"end_card_image", 212, 32, 54, 84,
                       {"DejaVuSerif-Bold.ttf", 0.16, false}, "THE END", 4, 2};

  // The group's name sits between two thin rules that span the card.
  Coverage ruled(group.width, group.height);
  // Whole-number edges give full coverage, so the rules are crisp single rows, 2 and 41 of 44,
  // symmetric about the card's centre.
  fill_rect(ruled, 2, 2, group.width - 2, 3);
  fill_rect(ruled, 2, group.height - 3, group.width - 2, group.height - 2);

  return {make_card(fonts, group, ruled),
          make_card(fonts, presents, Coverage(presents.width, presents.height)),
          make_card(fonts, title, Coverage(title.width, title.height)),
          make_card(fonts, end, Coverage(end.width, end.height))};
}
