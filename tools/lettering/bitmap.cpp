/*
 * Finds the middle of the smallest box that holds every pixel unlike the background, leaving out a
 * border of inset pixels.
 */
#include "bitmap.h"

#include <algorithm>

InkCentre ink_centre(const Bitmap& bitmap, uint8_t background, int inset) {
  int left = bitmap.width, right = -1, top = bitmap.height, bottom = -1;
  for (int y = inset; y < bitmap.height - inset; ++y)
    for (int x = inset; x < bitmap.width - inset; ++x)
      if (bitmap.pixels[static_cast<size_t>(y) * bitmap.width + x] != background) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right < 0) return {};
  // Ink in columns 3 to 5 gives 4.5, the middle of [3, 6).
  return {0.5 * (left + right + 1), 0.5 * (top + bottom + 1), true};
}
