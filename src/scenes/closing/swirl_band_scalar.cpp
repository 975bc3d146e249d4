// The swirl band in scalar C++, the same bytes as swirl_band_plain, laid out
// so the compiler vectorises the arithmetic: per row, the ring's cosine and
// sine are fetched pixel by pixel, then the whole row of picture offsets is
// computed in double precision in one loop, then the bytes are fetched.
// swirl_band uses it where SSE2 is missing.
//
// Double precision gives the extended-precision result here: x * cos and
// y * sin are products of a float and a small integer, exact in a double, so
// only the sum is rounded, and the frame test holds the forms equal over
// every tick the scene can show.
#include <cstdint>

#include "frame/shared.h"
#include "scenes/closing/swirl_band.h"

using namespace swirl;

namespace {
constexpr int kCentreOffset = kCentreY * kScreenWidth + kCentreX;

alignas(16) double ring_cosine[kSwirlRings];
alignas(16) double ring_sine[kSwirlRings];
alignas(16) double row_cosine[kScreenWidth];
alignas(16) double row_sine[kScreenWidth];
alignas(16) int32_t row_source[kScreenWidth];

struct ColumnTable {
  alignas(16) double x[kScreenWidth];
  constexpr ColumnTable() : x{} {
    for (int c = 0; c < kScreenWidth; ++c) x[c] = c - kCentreX;
  }
};
constexpr ColumnTable kColumns;

void compute_row_sources(double y) {
  for (int c = 0; c < kScreenWidth; ++c) {
    const double x = kColumns.x[c];
    double u = x * row_cosine[c] - y * row_sine[c];
    double v = y * row_cosine[c] + x * row_sine[c];
    u = (u + kRoundingShift) - kRoundingShift;
    v = (v + kRoundingShift) - kRoundingShift;
    row_source[c] = static_cast<int32_t>(v) * kScreenWidth + static_cast<int32_t>(u) + kCentreOffset;
  }
}
}  // namespace

void swirl_band_scalar() {
  for (int k = 0; k < kSwirlRings; ++k) {
    ring_cosine[k] = swirl_angles[k].cosine;
    ring_sine[k] = swirl_angles[k].sine;
  }
  // Ring 0 (outside the ellipse) is the plain copy: turning by exactly zero
  // gives u = x and v = y, so it needs no branch of its own.
  ring_cosine[0] = 1.0;
  ring_sine[0] = 0.0;

  // Locals, so that byte stores (which may alias anything) do not force the
  // buffer pointers to be reloaded for every pixel.
  const uint8_t* const picture = scene_picture;
  const uint8_t* const ring_map = buffer_c;
  uint8_t* const band = back_buffer;
  for (int r = kFirstRow; r <= kLastRow; ++r) {
    const uint8_t* rings = ring_map + r * kScreenWidth;
    for (int c = 0; c < kScreenWidth; ++c) {
      row_cosine[c] = ring_cosine[rings[c]];
      row_sine[c] = ring_sine[rings[c]];
    }
    compute_row_sources(r - kCentreY);
    uint8_t* out = band + r * kScreenWidth;
    for (int c = 0; c < kScreenWidth; ++c) out[c] = picture[row_source[c]];
  }
}
