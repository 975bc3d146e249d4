#include "scenes/polygons/fade_palettes.h"

#include <cmath>

#include "frame/frame_services.h"
#include "platform/platform.h"

namespace {

struct RampKey {
  int position;
  uint8_t r, g, b;
};

uint8_t component(const RampKey& k, int c) { return c == 0 ? k.r : c == 1 ? k.g : k.b; }

}  // namespace

void palette_ramp(Rgb6 key, uint8_t* out) {
  const RampKey keys[6] = {{0, 2, 2, 2},          {53, key.r, key.g, key.b}, {63, 63, 63, 63},
                            {64, 63, 63, 63},      {75, key.r, key.g, key.b}, {127, 2, 2, 2}};
  for (int seg = 0; seg < 5; ++seg) {
    const RampKey& from = keys[seg];
    const RampKey& to = keys[seg + 1];
    for (int c = 0; c < 3; ++c) {
      const int a = component(from, c);
      const int b = component(to, c);
      // The step is a float; the line itself is exact in double. The float
      // step settles the two places where the exact value falls halfway.
      const float step = static_cast<float>(b - a) / static_cast<float>(to.position - from.position);
      for (int k = from.position; k <= to.position; ++k) {
        const double v = a + static_cast<double>(step) * (k - from.position);
        out[k * 3 + c] = static_cast<uint8_t>(std::nearbyint(v));
      }
    }
  }
}

ScenePalette two_ramp_palette(Rgb6 low_key, Rgb6 high_key) {
  ScenePalette p;
  palette_ramp(low_key, p.bytes);
  palette_ramp(high_key, p.bytes + 128 * 3);
  return p;
}

void fade_palettes(const ScenePalette& level0, FadePaletteSet& out) {
  for (int level = 0; level < kFadeLevels; ++level) {
    const int keep = 31 - level;
    for (int i = 0; i < kPaletteBytes; ++i) {
      // c * keep / 31 to the nearest integer; 31 is odd, so no halves occur.
      out.levels[level].bytes[i] = static_cast<uint8_t>((2 * level0.bytes[i] * keep + 31) / 62);
    }
  }
}

void upload_fade_palette(const FadePaletteSet& palettes, int32_t level) {
  if (level < 0) level = 0;
  if (level >= kFadeLevels) level = kFadeLevels - 1;
  wait_retrace();
  port_write(kDacWriteIndexPort, 0);
  for (uint8_t byte : palettes.levels[level].bytes) port_write(kDacDataPort, byte);
}
