// Renders characters of a monospaced outline font into 8x16 cells.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

#include "glyph.h"

class FontGlyphs {
 public:
  explicit FontGlyphs(const std::string& font_path);
  ~FontGlyphs();
  FontGlyphs(const FontGlyphs&) = delete;
  FontGlyphs& operator=(const FontGlyphs&) = delete;

  // False when the font has no glyph for `c` (the cell stays blank).
  bool render(char32_t c, Glyph* out);

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};
