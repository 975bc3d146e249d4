// An 80x25 colour text screen, as the PC's text mode shows it: each cell a
// character of the 8x16 set and an attribute (foreground in the low four
// bits, background in the high four), drawn into 640x400 pixels.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

constexpr int kTextColumns = 80;
constexpr int kTextRows = 25;
constexpr int kTextPixelWidth = kTextColumns * 8;
constexpr int kTextPixelHeight = kTextRows * 16;

// The sixteen text-mode colours, 0xRRGGBB: black, blue, green, cyan, red,
// magenta, brown, light grey, then their bright versions.
extern const std::array<uint32_t, 16> kTextColours;

constexpr uint8_t text_attribute(int foreground, int background) {
  return static_cast<uint8_t>((background & 15) << 4 | (foreground & 15));
}

struct TextCell {
  uint8_t character = ' ';
  uint8_t attribute = text_attribute(7, 0);
  bool operator==(const TextCell&) const = default;
};

class TextScreen {
 public:
  TextCell& at(int column, int row) { return cells_[row * kTextColumns + column]; }
  const TextCell& at(int column, int row) const { return cells_[row * kTextColumns + column]; }

  // Every cell in the rectangle gets `character` and `attribute`; parts
  // outside the screen are left out.
  void fill(int column, int row, int width, int height, uint8_t character, uint8_t attribute);
  // Writes the bytes of `text` (code page 437) from the cell onwards, cut at
  // the right edge.
  void write(int column, int row, std::string_view text, uint8_t attribute);
  // A double-line frame around the rectangle, its inside untouched.
  void frame(int column, int row, int width, int height, uint8_t attribute);

 private:
  std::array<TextCell, kTextColumns * kTextRows> cells_{};
};

// Draws the screen as 640x400 pixels of 0xAARRGGBB (opaque), top row first.
// `pixels` holds kTextPixelWidth * kTextPixelHeight entries.
void render_text_screen(const TextScreen& screen, uint32_t* pixels);
