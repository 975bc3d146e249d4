/*
 * Computes the overlay's panel, bar and text positions from the output size, its opacity from the
 * time left, and a pixel image from a string, keeping no state between calls.
 */
#include "platform/live/overlay.h"

#include <algorithm>

#include "platform/live/charset_8x16.h"

OverlayLayout overlay_layout(int out_w, int out_h) {
  OverlayLayout l{};
  // Characters stay readable from a small window to a 4K screen: one text
  // pixel per 360 output rows, at least one.
  l.glyph_scale = std::max(1, out_h / 360);
  const int line = 16 * l.glyph_scale;
  l.margin = 8 * l.glyph_scale;
  const int bar_h = std::max(4, 6 * l.glyph_scale);
  // At 720 rows the scale is 2, so 32 + 12 + 3 * 16 gives a panel 92 high, starting at row 628.
  l.panel = {0, out_h - (line + bar_h + 3 * l.margin), out_w, line + bar_h + 3 * l.margin};
  l.bar = {l.margin, out_h - l.margin - bar_h, std::max(1, out_w - 2 * l.margin), bar_h};
  l.text_y = l.panel.y + l.margin;
  return l;
}

double overlay_opacity(double now_ms, double until_ms) {
  constexpr double kFadeMs = 500;
  if (now_ms >= until_ms) return 0;
  if (until_ms - now_ms >= kFadeMs) return 1;
  // With 125 ms left this gives 0.25.
  return (until_ms - now_ms) / kFadeMs;
}

std::vector<uint32_t> letter_text(const std::string& text, int scale, int* w, int* h) {
  *w = static_cast<int>(text.size()) * 8 * scale;
  *h = 16 * scale;
  std::vector<uint32_t> pixels(static_cast<size_t>(*w) * *h, 0u);
  for (size_t i = 0; i < text.size(); ++i) {
    // The cast keeps bytes above 127 from becoming a negative index where char is signed.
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
