// One generated bitmap: its C++ name, size, screen placement and pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Bitmap {
  std::string name;
  int width = 0;
  int height = 0;
  int x = 0;  // top-left corner on screen
  int y = 0;
  std::vector<uint8_t> pixels;  // row-major colour indices
};

// Centre of the box around every pixel that differs from background, in pixel
// units (a pixel spans [i, i + 1)); used to check the centring of lettering.
struct InkCentre {
  double x = 0, y = 0;
  bool any = false;
};
InkCentre ink_centre(const Bitmap& bitmap, uint8_t background, int inset = 0);
