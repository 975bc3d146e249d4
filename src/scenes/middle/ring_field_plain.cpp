// The ring field pixel by pixel as the rule is written, in extended
// precision: what build_ring_table is held to.
#include <cmath>

#include "frame/shared.h"
#include "scenes/middle/refraction.h"
#include "scenes/picture/picture_distortion.h"

void build_ring_table_plain() {
  const long double frequency = 0.2f;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const float squared = static_cast<float>((160 - x) * (160 - x) + (100 - y) * (100 - y));
      const long double r = fast_sqrt(squared);
      const long double level = (std::cos(r * frequency) + 1.0L) * 26.0L;
      buffer_c[y * kScreenWidth + x] = static_cast<uint8_t>(std::lrint(level));
    }
  }
}
