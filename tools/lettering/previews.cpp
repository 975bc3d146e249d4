/*
 * Turns indexed lettering bitmaps into enlarged PNG previews. Both writers build an image in DAC
 * levels, map colour indices to levels while blitting, then convert and enlarge it just before
 * writing. Cards go at their own screen position; the caption and plates are stacked on a sheet
 * sized to hold them.
 */
#include "previews.h"

#include <algorithm>
#include <array>

#include "../common/png_writer.h"
#include "frame/main_palette.h"
#include "platform/dac.h"

namespace {

constexpr int kWidth = 320, kHeight = 200, kScale = 2;
using Rgb6 = std::array<uint8_t, 3>;

std::vector<uint8_t> to_png_rgb(const std::vector<Rgb6>& image, int width, int height,
                                int scale) {
  std::vector<uint8_t> rgb;
  for (const Rgb6& c : image)
    for (uint8_t v : c) rgb.push_back(dac_to_rgb8(v));
  return enlarge_rgb(rgb, width, height, scale);
}

// Nothing is clipped here, so the bitmap must lie wholly inside the image.
template <typename Colour>
void blit(std::vector<Rgb6>& image, int image_width, const Bitmap& b, int left, int top,
          Colour colour) {
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x)
      image[static_cast<size_t>(top + y) * image_width + left + x] =
          colour(b.pixels[static_cast<size_t>(y) * b.width + x]);
}

}  // namespace

bool write_card_preview(const std::string& path, const Bitmap& card) {
  std::vector<Rgb6> screen(kWidth * kHeight, Rgb6{0, 0, 0});
  // The cards' grey ramp at level 63: colour i is grey i * 63 / 32.
  blit(screen, kWidth, card, card.x, card.y, [](uint8_t i) {
    // Index 31 gives 15624 >> 8 = 61, so the brightest card grey stays just below 63.
    const uint8_t g = static_cast<uint8_t>((i * 63 * 8) >> 8);
    return Rgb6{g, g, g};
  });
  return write_rgb_png(path, kWidth * kScale, kHeight * kScale,
                       to_png_rgb(screen, kWidth, kHeight, kScale));
}

bool write_greetings_preview(const std::string& path, const Bitmap& caption,
                             const std::vector<Bitmap>& plates) {
  // A sheet with the caption above the plates, one under another, enlarged.
  constexpr int kGap = 6, kSheetScale = 3;
  int width = caption.width, height = caption.height;
  for (const Bitmap& p : plates) {
    width = std::max(width, p.width);
    // These sums must match the steps of place below: a 14-row caption with plates of 35, 35, 29
    // and 35 rows needs 184 rows, margins included.
    height += kGap + p.height;
  }
  width += 2 * kGap;
  height += 2 * kGap;
  const Rgb6 background{main_palette[0][0], main_palette[0][1], main_palette[0][2]};
  std::vector<Rgb6> sheet(static_cast<size_t>(width) * height, background);
  auto colour = [&](uint8_t i) {
    // Colour 0 matches the sheet's background, so the caption shows no box around it.
    if (i < 224) return Rgb6{main_palette[i][0], main_palette[i][1], main_palette[i][2]};
    const uint8_t g = static_cast<uint8_t>(2 * (i - 224));
    return Rgb6{g, g, g};
  };
  int top = kGap;
  auto place = [&](const Bitmap& b) {
    blit(sheet, width, b, kGap, top, colour);
    top += b.height + kGap;
  };
  place(caption);
  for (const Bitmap& p : plates) place(p);
  return write_rgb_png(path, width * kSheetScale, height * kSheetScale,
                       to_png_rgb(sheet, width, height, kSheetScale));
}
