// The lens's distance field, its per-frame power and scales.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "frame/shared.h"
#include "scenes/middle/lens.h"

float lens_scales[160];

namespace {

// 1.6f, the ellipse's squash, is 13421773 / 2^23.
constexpr uint64_t kSquashMantissa = 13421773;

// The distance's rounded root, exactly. dx^2 + (dy 1.6f)^2 is, times 2^46, the
// integer Q = dx^2 2^46 + (dy 13421773)^2 (below 2^63), which extended
// precision holds exactly, and its square root it rounds once to 64 bits. A
// half-integer k + 1/2 lies at least 2^-55 from any root of such a q that is
// not one itself (q - (k + 1/2)^2 is a multiple of 2^-46, the root below 161),
// so the rounding cannot reach one, and lrint gives the root rounded to the
// nearest integer, ties to even, which integer comparisons of Q against
// (2k + 1)^2 2^44 = (k + 1/2)^2 2^46 find without any rounding.
int32_t rounded_root(uint64_t q) {
  int32_t k = static_cast<int32_t>(std::sqrt(static_cast<double>(q)) * 0x1p-23);
  const auto half_above = [](int32_t n) { return static_cast<uint64_t>(2 * n + 1) * (2 * n + 1) << 44; };
  while (k > 0 && q < half_above(k - 1)) --k;
  while (q > half_above(k)) ++k;
  if (q == half_above(k) && (k & 1)) ++k;  // a tie goes to the even neighbour
  if (k > 0 && q == half_above(k - 1) && (k & 1)) --k;
  return k;
}

}  // namespace

void build_lens_distances() {
  uint8_t* lens_distances = buffer_c;
  constexpr uint64_t kInside = uint64_t{25600} << 46;  // q < 25600
  for (int y = 0; y < kScreenHeight; ++y) {
    const uint64_t dy = static_cast<uint64_t>(std::abs(y - 100)) * kSquashMantissa;
    for (int x = 0; x < kScreenWidth; ++x) {
      const uint64_t dx = static_cast<uint64_t>(std::abs(x - 160));
      const uint64_t q = (dx * dx << 46) + dy * dy;
      uint8_t distance = 0;
      // Minus one in 8 bits: the centre stores 255 and the pixels whose
      // distance rounds to 1 store 0, the mark for "unlensed".
      if (q < kInside) distance = static_cast<uint8_t>(rounded_root(q) - 1);
      lens_distances[y * kScreenWidth + x] = distance;
    }
  }
}

long double lens_power(int32_t t) {
  const long double rate = 0.104719758f;  // pi / 30: one pulse per 60 ticks
  const long double tenth = 0.1f;
  long double k = (std::cos(t * rate) + 0.5L) * 40 * tenth;
  // The pinch is kept ten times milder than the bulge.
  if (k >= 0) k = k * tenth;
  return k;
}

void build_lens_scales(long double k) {
  for (int v = 0; v < 160; ++v) lens_scales[v] = static_cast<float>(std::exp(k * lens_profile[v]));
}

void lens_frame() {
  build_lens_scales(lens_power(ticks));
  draw_lens_band();
}
