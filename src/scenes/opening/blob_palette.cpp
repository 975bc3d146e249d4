/*
 * Builds the palette at compile time and sends it to the DAC on request.
 */
#include "scenes/opening/blob_palette.h"

#include "platform/platform.h"

namespace {

using u128 = unsigned __int128;

constexpr u128 power(u128 base, int exponent) {
  u128 r = 1;
  for (int k = 0; k < exponent; ++k) r *= base;
  return r;
}

// floor(63 (i/63)^(p/q)) in exact integers: the largest v with
// (v/63)^q <= (i/63)^p, that is v^q 63^(p-q) <= i^p.
constexpr uint8_t ramp(int i, int p, int q) {
  // For i = 32, p = 3, q = 1: 8 x 3969 = 31752 fits under 32768 and 9 x 3969 does not, giving 8.
  uint8_t v = 0;
  while (v < 63 && power(v + 1, q) * power(63, p - q) <= power(i, p)) ++v;
  return v;
}

constexpr BlobPalette make_blob_palette() {
  BlobPalette t{};
  for (int i = 0; i < kBlobColours; ++i) {
    t.rgb[i][0] = ramp(i, 7, 1);
    t.rgb[i][1] = ramp(i, 3, 1);
    t.rgb[i][2] = ramp(i, 13, 10);
  }
  return t;
}

}  // namespace

constexpr BlobPalette blob_palette = make_blob_palette();

void upload_blob_palette() {
  // One index write is enough, as the DAC moves to the next colour after three data bytes.
  port_write(kDacWriteIndexPort, 0);
  for (int i = 0; i < kBlobColours; ++i) {
    for (int c = 0; c < 3; ++c) port_write(kDacDataPort, blob_palette.rgb[i][c]);
  }
}
