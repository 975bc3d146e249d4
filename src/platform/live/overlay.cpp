/*
 * Turns a string into a pixel block, one 8x16 glyph per byte, side by side on a single line; each
 * glyph bit becomes a scale x scale square.
 */
#include "platform/live/overlay.h"

#include "platform/live/charset_8x16.h"

std::vector<uint32_t> letter_text(const std::string& text, int scale, int* w, int* h) {
  *w = static_cast<int>(text.size()) * 8 * scale;
  *h = 16 * scale;
  std::vector<uint32_t> pixels(static_cast<size_t>(*w) * *h, 0u);
  for (size_t i = 0; i < text.size(); ++i) {
    // Without the cast, bytes above 127 could be negative indices where char is signed.
    const uint8_t* glyph = charset_8x16[static_cast<uint8_t>(text[i])];
    for (int row = 0; row < 16; ++row)
      for (int col = 0; col < 8; ++col) {
        if (!(glyph[row] & (0x80 >> col))) continue;
        for (int dy = 0; dy < scale; ++dy)
          for (int dx = 0; dx < scale; ++dx)
            pixels[static_cast<size_t>(row * scale + dy) * *w + (i * 8 + col) * scale + dx] = 0xFFFFFFFFu;
      }
  }
  return pixels;
}
