// The ripple's water surface: a distance map from the wave centre, built once
// per segment with the coarse table square root, and a travelling cosine
// profile that turns distances into heights every frame.
#include <cmath>
#include <cstring>

#include "frame/shared.h"
#include "scenes/closing/ripple.h"
#include "scenes/picture/picture_distortion.h"

using namespace ripple;

uint8_t wave_table[256];

namespace {

constexpr float kVerticalWeight = 1.6f;
constexpr float kWaveIndexRate = 0.02454369328916073f;  // 2 pi / 256
constexpr float kWaveTimeRate = -0.03f;
constexpr float kWaveCount = 5.0f;
constexpr float kWaveAmplitude = 19.05f;
constexpr float kWaveOffset = 128.0f;
constexpr float kPulseRate = 0.04f;
constexpr float kPulseOffset = 1.0f;
constexpr float kPulseDepth = 6.0f;

int32_t now() { return ticks.load(std::memory_order_relaxed); }
}  // namespace

void build_ripple_distances(int x, int y) {
  for (int r = kFirstRow; r <= kLastRow; ++r) {
    const int dy = r - y;
    // Exact in a double as in extended precision: 1.6f dy^2 needs 40 bits
    // and dx^2 + 1.6f dy^2 41, so the float of the sum is the rule's.
    const double w = static_cast<double>(kVerticalWeight) * dy * dy;
    uint8_t* row = buffer_c + r * kScreenWidth;
    for (int c = 0; c < kScreenWidth; ++c) {
      const int dx = c - x;
      const double v = static_cast<double>(dx * dx) + w;
      const long distance = std::lrint(fast_sqrt(static_cast<float>(v)));
      // Far corners lie beyond 255: the low byte is kept, and since the wave
      // table holds whole periods the rings run on across the wrap.
      row[c] = static_cast<uint8_t>(distance & 0xFF);
    }
  }
}

void make_wave_table() {
  // Double precision, which the effect allows: extended cosines would cost
  // more than the rest of the ripple's own work, and the tests find no entry
  // that differs over the scene's ticks.
  const double t = static_cast<double>(now()) * static_cast<double>(kWaveTimeRate);
  for (int i = 0; i < 256; ++i) {
    const double phase = (static_cast<double>(i) * static_cast<double>(kWaveIndexRate) + t) * static_cast<double>(kWaveCount);
    wave_table[i] = static_cast<uint8_t>(
        std::lrint(std::cos(phase) * static_cast<double>(kWaveAmplitude) + static_cast<double>(kWaveOffset)));
  }
}

void map_heights() {
#if defined(__SSE2__)
  map_heights_sse2();
#else
  map_heights_scalar();
#endif
}

int32_t ripple_pulse_level(int32_t at_ticks) {
  const long double level = (std::cos(static_cast<long double>(at_ticks) * kPulseRate) - kPulseOffset) * kPulseDepth;
  return static_cast<int32_t>(std::lrint(level));
}
