// Fits one line of text into a box and centres its ink on a point.
#pragma once

#include <string>

#include "coverage.h"
#include "font_renderer.h"

struct PlacedText {
  TextStyle style;
  std::string text;
  double pixel_size = 0;
  double x = 0, y = 0;  // pen origin on the baseline
};

// The largest size whose ink fits max_width x max_height, with the ink's box
// centred on (centre_x, centre_y). Hinted text keeps its baseline on a whole
// pixel, so its centre may sit up to half a pixel off vertically.
PlacedText fit_line(FontRenderer& fonts, const TextStyle& style, const std::string& text,
                    double max_width, double max_height, double centre_x, double centre_y);

void draw_placed(FontRenderer& fonts, const PlacedText& placed, Coverage& canvas);
