#include "font_glyphs.h"

#include <stdexcept>

namespace {

// 13 pixels to the em gives DejaVu Sans Mono an advance of 7.8 pixels and
// ascent plus descent of 15; the baseline sits on row 12, which leaves the
// descenders three rows and accents room above capitals.
constexpr int kPixelSize = 13;
constexpr int kBaseline = 12;

}  // namespace

FontGlyphs::FontGlyphs(const std::string& font_path) {
  if (FT_Init_FreeType(&library_)) throw std::runtime_error("FreeType did not start");
  if (FT_New_Face(library_, font_path.c_str(), 0, &face_))
    throw std::runtime_error("cannot open font " + font_path);
  FT_Set_Pixel_Sizes(face_, 0, kPixelSize);
}

FontGlyphs::~FontGlyphs() {
  if (face_) FT_Done_Face(face_);
  FT_Done_FreeType(library_);
}

bool FontGlyphs::render(char32_t c, Glyph* out) {
  *out = Glyph{};
  const FT_UInt index = FT_Get_Char_Index(face_, c);
  if (index == 0) return false;
  // Grey-level rendering with light hinting, then a threshold: the strokes
  // keep their weight better than the font's own monochrome hinting gives.
  if (FT_Load_Glyph(face_, index, FT_LOAD_TARGET_LIGHT) ||
      FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_NORMAL))
    return false;
  const FT_Bitmap& bitmap = face_->glyph->bitmap;
  const int left = face_->glyph->bitmap_left;
  const int top = kBaseline - face_->glyph->bitmap_top;
  for (unsigned row = 0; row < bitmap.rows; ++row)
    for (unsigned col = 0; col < bitmap.width; ++col)
      if (bitmap.buffer[row * bitmap.pitch + col] >= 112)
        out->set(left + static_cast<int>(col), top + static_cast<int>(row));
  return true;
}
