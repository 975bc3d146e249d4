#include "viewer/frame_blend.h"

#include <algorithm>
#include <cmath>

#include "platform/platform.h"

bool blending_helps(double refresh_hz) {
  if (refresh_hz <= 0) return false;
  const double multiple = std::nearbyint(refresh_hz / 70.0);
  return multiple < 1 || std::fabs(refresh_hz - multiple * 70.0) > 0.5;
}

double blend_weight(double seconds_since_tick) {
  return std::clamp(seconds_since_tick * kTicksPerSecond, 0.0, 1.0);
}

int blend_steps(double weight) {
  // In 256ths: whole numbers per channel, the same on every machine.
  return static_cast<int>(std::lrint(std::clamp(weight, 0.0, 1.0) * 256.0));
}

void mix_argb(uint32_t* dst, const uint32_t* older, const uint32_t* newer, size_t n, double weight) {
  const auto w = static_cast<uint32_t>(blend_steps(weight));
  if (w == 0 || w == 256) {
    const uint32_t* whole = w == 0 ? older : newer;
    if (whole != dst) std::copy(whole, whole + n, dst);
    return;
  }
  const uint32_t v = 256 - w;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t a = older[i], b = newer[i];
    const uint32_t rb = (((a & 0xFF00FFu) * v + (b & 0xFF00FFu) * w + 0x800080u) >> 8) & 0xFF00FFu;
    const uint32_t g = ((((a >> 8) & 0xFFu) * v + ((b >> 8) & 0xFFu) * w + 0x80u) >> 8) & 0xFFu;
    dst[i] = 0xFF000000u | rb | (g << 8);
  }
}
