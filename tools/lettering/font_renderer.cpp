/*
 * Turns a line of text into positioned FreeType outlines, which are either measured or rasterised.
 * measure and draw both go through for_each_glyph, so kerning, tracking and advances are the same
 * in both and a measured box matches what is drawn at that size. Opened faces are kept by file
 * name and shared between calls, while the size is set afresh on each request.
 */
#include "font_renderer.h"

#include FT_OUTLINE_H
#include FT_BBOX_H

#include <cmath>
#include <stdexcept>
#include <vector>

FontRenderer::FontRenderer(std::string font_dir) : font_dir_(std::move(font_dir)) {
  if (FT_Init_FreeType(&library_)) throw std::runtime_error("FreeType did not start");
}

FontRenderer::~FontRenderer() {
  // The faces belong to the library, so they are released before it.
  for (auto& [name, f] : faces_) FT_Done_Face(f);
  FT_Done_FreeType(library_);
}

// The size is set even for a cached face, because the face keeps the size of the last call,
// perhaps for another text.
FT_Face FontRenderer::face(const std::string& font, double pixel_size) {
  auto found = faces_.find(font);
  if (found == faces_.end()) {
    FT_Face f = nullptr;
    const std::string path = font_dir_ + "/" + font;
    if (FT_New_Face(library_, path.c_str(), 0, &f)) throw std::runtime_error("cannot open font " + path);
    found = faces_.emplace(font, f).first;
  }
  // 72 dpi: one point is one pixel; sizes are kept to 1/64 pixel.
  FT_Set_Char_Size(found->second, std::lrint(pixel_size * 64.0), 0, 72, 72);
  return found->second;
}

template <typename Visit>
void FontRenderer::for_each_glyph(const TextStyle& style, const std::string& text,
                                  double pixel_size, Visit visit) {
  FT_Face f = face(style.font, pixel_size);
  const FT_Int32 flags = FT_LOAD_NO_BITMAP | (style.hinted ? FT_LOAD_TARGET_LIGHT : FT_LOAD_NO_HINTING);
  // Tracking goes from ems to 1/64 pixel: 0.06 em at 20 pixels is 76.8, rounded to 77 units, about
  // 1.2 pixels.
  const long tracking = std::lrint(style.tracking * pixel_size * 64.0);
  long pen = 0;  // 26.6
  FT_UInt previous = 0;
  for (unsigned char ch : text) {
    FT_UInt glyph = FT_Get_Char_Index(f, ch);
    // Index 0 means no previous glyph or one the font lacks, so neither is kerned.
    if (previous && glyph && FT_HAS_KERNING(f)) {
      FT_Vector kern;
      FT_Get_Kerning(f, previous, glyph, FT_KERNING_UNFITTED, &kern);
      pen += kern.x;
    }
    if (FT_Load_Glyph(f, glyph, flags)) throw std::runtime_error("cannot load glyph");
    FT_Outline* outline = &f->glyph->outline;
    // This moves the outline in the face's glyph slot, which the next load replaces, so shifts do
    // not add up and visit must not keep the pointer.
    FT_Outline_Translate(outline, pen, 0);
    visit(outline);
    // The unrounded advance keeps the spacing true at fractional sizes.
    pen += (f->glyph->linearHoriAdvance >> 10) + tracking;
    previous = glyph;
  }
}

InkBox FontRenderer::measure(const TextStyle& style, const std::string& text, double pixel_size) {
  bool first = true;
  InkBox box;
  for_each_glyph(style, text, pixel_size, [&](FT_Outline* outline) {
    if (outline->n_points == 0) return;  // a space
    FT_BBox b;
    FT_Outline_Get_BBox(outline, &b);
    // Negating y for the downward axis swaps the ends: yMax becomes the top, so 640 units above
    // the baseline gives top -10.
    InkBox g{b.xMin / 64.0, -b.yMax / 64.0, b.xMax / 64.0, -b.yMin / 64.0};
    if (first) {
      box = g;
      first = false;
    } else {
      box.left = std::min(box.left, g.left);
      box.top = std::min(box.top, g.top);
      box.right = std::max(box.right, g.right);
      box.bottom = std::max(box.bottom, g.bottom);
    }
  });
  return box;
}

void FontRenderer::draw(const TextStyle& style, const std::string& text, double pixel_size,
                        double x, double y, Coverage& canvas) {
  std::vector<unsigned char> buffer(static_cast<size_t>(canvas.width) * canvas.height);
  FT_Bitmap target{};
  target.rows = canvas.height;
  target.width = canvas.width;
  target.pitch = canvas.width;
  target.buffer = buffer.data();
  target.num_grays = 256;
  target.pixel_mode = FT_PIXEL_MODE_GRAY;
  // The bitmap's origin is its bottom-left corner, y upwards.
  const long dx = std::lrint(x * 64.0);
  const long dy = std::lrint((canvas.height - y) * 64.0);
  for_each_glyph(style, text, pixel_size, [&](FT_Outline* outline) {
    if (outline->n_points == 0) return;
    // Each glyph is added to the canvas separately, so pixels left from the one before would be
    // counted twice.
    std::fill(buffer.begin(), buffer.end(), 0);
    FT_Outline_Translate(outline, dx, dy);
    FT_Outline_Get_Bitmap(library_, outline, &target);
    for (int row = 0; row < canvas.height; ++row)
      for (int col = 0; col < canvas.width; ++col)
        canvas.add(col, row, buffer[static_cast<size_t>(row) * canvas.width + col] / 255.0);
  });
}
