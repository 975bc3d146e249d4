/*
 * Keeps a grid of character cells, each a code page 437 character with a colour attribute, and
 * turns it into pixels. The drawing methods change cells and clip at the screen's edges, so
 * callers may pass positions partly outside; render_text_screen() then reads the finished grid.
 */
#include "platform/live/text_screen.h"

#include "platform/live/charset_8x16.h"

// Brown is dark yellow with its green halved, as the colour monitors showed it.
const std::array<uint32_t, 16> kTextColours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

void TextScreen::fill(int column, int row, int width, int height, uint8_t character,
                      uint8_t attribute) {
  for (int y = row; y < row + height; ++y)
    for (int x = column; x < column + width; ++x)
      if (x >= 0 && x < kTextColumns && y >= 0 && y < kTextRows) at(x, y) = {character, attribute};
}

// Text does not wrap: what passes the right edge is dropped, and with column -2 the third
// character lands in column 0.
void TextScreen::write(int column, int row, std::string_view text, uint8_t attribute) {
  if (row < 0 || row >= kTextRows) return;
  for (size_t i = 0; i < text.size(); ++i) {
    const int x = column + static_cast<int>(i);
    if (x >= kTextColumns) break;
    if (x >= 0) at(x, row) = {static_cast<uint8_t>(text[i]), attribute};
  }
}

void TextScreen::frame(int column, int row, int width, int height, uint8_t attribute) {
  // Code page 437 double lines.
  constexpr uint8_t kHorizontal = 0xCD, kVertical = 0xBA;
  constexpr uint8_t kTopLeft = 0xC9, kTopRight = 0xBB, kBottomLeft = 0xC8, kBottomRight = 0xBC;
  // Smaller sizes have no room for four separate corners. At exactly 2 x 2 the edge fills are
  // empty and just the corners appear.
  if (width < 2 || height < 2) return;
  const int right = column + width - 1, bottom = row + height - 1;
  fill(column + 1, row, width - 2, 1, kHorizontal, attribute);
  fill(column + 1, bottom, width - 2, 1, kHorizontal, attribute);
  fill(column, row + 1, 1, height - 2, kVertical, attribute);
  fill(right, row + 1, 1, height - 2, kVertical, attribute);
  fill(column, row, 1, 1, kTopLeft, attribute);
  fill(right, row, 1, 1, kTopRight, attribute);
  fill(column, bottom, 1, 1, kBottomLeft, attribute);
  fill(right, bottom, 1, 1, kBottomRight, attribute);
}

void render_text_screen(const TextScreen& screen, uint32_t* pixels) {
  for (int row = 0; row < kTextRows; ++row)
    for (int column = 0; column < kTextColumns; ++column) {
      const TextCell& cell = screen.at(column, row);
      const uint32_t fg = 0xFF000000u | kTextColours[cell.attribute & 15];
      // All four high bits choose the background, so it can have any of the 16 colours. Attribute
      // 0x1E is ink 14, yellow, on ground 1, blue.
      const uint32_t bg = 0xFF000000u | kTextColours[cell.attribute >> 4];
      const uint8_t* glyph = charset_8x16[cell.character];
      for (int y = 0; y < 16; ++y) {
        uint32_t* out = pixels + (row * 16 + y) * kTextPixelWidth + column * 8;
        // The highest bit is the leftmost pixel: a glyph row of 0x18 inks pixels 3 and 4.
        for (int x = 0; x < 8; ++x) out[x] = (glyph[y] & (0x80 >> x)) ? fg : bg;
      }
    }
}
