// The lens band pixel by pixel as the effect is defined: what draw_lens_band
// is held to.
#include <cmath>

#include "driver/shared.h"
#include "scenes/middle/lens.h"

void draw_lens_band_plain() {
  const uint8_t* lens_distances = buffer_c;
  for (int y = -85; y <= 84; ++y) {
    for (int x = -160; x <= 159; ++x) {
      const int p = (100 + y) * kScreenWidth + 160 + x;
      const uint8_t v = lens_distances[p];
      if (v == 0 || v == 255) {
        back_buffer[p] = scene_picture[p];
        continue;
      }
      const float s = lens_scales[v];
      // The products are exact in double; rounding is to nearest, ties even.
      const long sx = std::lrint(x * static_cast<double>(s));
      const long sy = std::lrint(y * static_cast<double>(s));
      back_buffer[p] = scene_picture[row_offsets[100 + sy] + 160 + sx];
    }
  }
}
