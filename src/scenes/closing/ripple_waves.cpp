// The ripple's water surface: a distance map from the wave centre, built once
// per segment with the coarse table square root, and a travelling cosine
// profile that turns distances into heights every frame.
#include <cmath>
#include <cstring>

#include "driver/shared.h"
#include "scenes/closing/ripple.h"
#include "scenes/middle/picture_distortion.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

uint8_t wave_table[256];

namespace {
// The water spans rows 14..185: the band plus the rows its smoothing and
// refraction read above and below it.
constexpr int kFirstRow = 14;
constexpr int kLastRow = 185;
constexpr int kFirstByte = kFirstRow * kScreenWidth;
constexpr int kEndByte = (kLastRow + 1) * kScreenWidth;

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
    const long double w = kVerticalWeight * static_cast<long double>(dy) * dy;
    uint8_t* row = buffer_c + r * kScreenWidth;
    for (int c = 0; c < kScreenWidth; ++c) {
      const int dx = c - x;
      const long double v = static_cast<long double>(dx * dx) + w;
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

void map_heights_plain() {
  for (int p = kFirstByte; p < kEndByte; ++p) buffer_b[p] = wave_table[buffer_c[p]];
}

#if defined(__SSE2__)
namespace {

// One 32-bit load per height, from a copy of the table padded so the three
// bytes past entry 255 are there to read; the wanted byte is the lowest.
inline __m128i fetch(const uint8_t* table, uint64_t index) {
  int32_t four;
  std::memcpy(&four, table + index, 4);
  return _mm_cvtsi32_si128(four);
}

// Sixteen lookups. Interleaving the low bytes of the fetched words gathers
// the wanted bytes in order at the bottom of the vector, the rest above them.
inline __m128i look_up16(const uint8_t* table, uint64_t lo, uint64_t hi) {
  const auto eight = [table](uint64_t d) {
    const __m128i b01 = _mm_unpacklo_epi8(fetch(table, d & 0xFF), fetch(table, (d >> 8) & 0xFF));
    const __m128i b23 = _mm_unpacklo_epi8(fetch(table, (d >> 16) & 0xFF), fetch(table, (d >> 24) & 0xFF));
    const __m128i b45 = _mm_unpacklo_epi8(fetch(table, (d >> 32) & 0xFF), fetch(table, (d >> 40) & 0xFF));
    const __m128i b67 = _mm_unpacklo_epi8(fetch(table, (d >> 48) & 0xFF), fetch(table, d >> 56));
    return _mm_unpacklo_epi32(_mm_unpacklo_epi16(b01, b23), _mm_unpacklo_epi16(b45, b67));
  };
  return _mm_unpacklo_epi64(eight(lo), eight(hi));
}

}  // namespace
#endif

void map_heights() {
  // Locals: byte stores may alias anything, the buffer pointers included.
  const uint8_t* const distances = buffer_c;
  uint8_t* const heights = buffer_b;
#if defined(__SSE2__)
  // Byte lookups do not vectorise and the byte-at-a-time loop is held to one
  // store per byte; here sixteen distances come in two 64-bit loads and their
  // heights leave in one vector store.
  static_assert((kEndByte - kFirstByte) % 16 == 0);
  alignas(16) uint8_t table[256 + 16] = {};
  std::memcpy(table, wave_table, 256);
  for (int p = kFirstByte; p < kEndByte; p += 16) {
    uint64_t lo, hi;
    std::memcpy(&lo, distances + p, 8);
    std::memcpy(&hi, distances + p + 8, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(heights + p), look_up16(table, lo, hi));
  }
#else
  for (int p = kFirstByte; p < kEndByte; ++p) heights[p] = wave_table[distances[p]];
#endif
}

int32_t ripple_pulse_level(int32_t at_ticks) {
  const long double level = (std::cos(static_cast<long double>(at_ticks) * kPulseRate) - kPulseOffset) * kPulseDepth;
  return static_cast<int32_t>(std::lrint(level));
}
