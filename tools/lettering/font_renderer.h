// Lays out and rasterises one line of text with FreeType, with fractional pen
// positions, adding its exact area coverage into a canvas.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <string>

#include "coverage.h"

struct TextStyle {
  std::string font;       // file name inside the font directory
  double tracking = 0.0;  // extra space between letters, in ems
  bool hinted = false;    // light (vertical-only) hinting, for the smallest text
};

// Ink extent in pixels, y downwards, relative to the pen origin on the baseline.
struct InkBox {
  double left = 0, top = 0, right = 0, bottom = 0;
  double width() const { return right - left; }
  double height() const { return bottom - top; }
};

class FontRenderer {
 public:
  explicit FontRenderer(std::string font_dir);
  ~FontRenderer();
  FontRenderer(const FontRenderer&) = delete;
  FontRenderer& operator=(const FontRenderer&) = delete;

  InkBox measure(const TextStyle& style, const std::string& text, double pixel_size);
  // Draws with the pen origin at (x, y); y is the baseline, downwards.
  void draw(const TextStyle& style, const std::string& text, double pixel_size,
            double x, double y, Coverage& canvas);

 private:
  FT_Face face(const std::string& font, double pixel_size);
  // Visits each glyph's outline, already moved to its pen position (26.6,
  // y upwards from the baseline origin at 0, 0).
  template <typename Visit>
  void for_each_glyph(const TextStyle& style, const std::string& text,
                      double pixel_size, Visit visit);

  std::string font_dir_;
  FT_Library library_ = nullptr;
  std::map<std::string, FT_Face> faces_;
};
