// What the middle-scene tests share: a picture of our own and a reading of
// the brightness level off the DAC.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/main_palette.h"
#include "platform/backend.h"

// A 320x200 picture in main_palette indices: a diagonal gradient with a
// checker laid over it, so any displacement changes the bytes.
inline std::vector<uint8_t> checker_gradient_picture() {
  std::vector<uint8_t> picture(64000);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const int gradient = (x + y) * 120 / 519;
      const int checker = ((x / 8 + y / 8) % 2) * 40;
      picture[y * 320 + x] = static_cast<uint8_t>(gradient + checker + (x % 3));
    }
  }
  return picture;
}

// The set_brightness level that put colours 0..163 into the DAC, or
// kNoLevel when they match no faded palette. Levels beyond +-31 read as +-31.
inline constexpr int kNoLevel = 1000;
inline int brightness_level(const Dac& dac) {
  auto matches = [&](const uint8_t (&palette)[kMainColours][3]) {
    for (int i = 0; i < kMainColours; ++i)
      for (int c = 0; c < 3; ++c)
        if (dac.colours[i * 3 + c] != palette[i][c]) return false;
    return true;
  };
  if (matches(main_palette)) return 0;
  for (int k = 1; k < 32; ++k) {
    if (matches(white_fades[k])) return k;
    if (matches(black_fades[k])) return -k;
  }
  return kNoLevel;
}
