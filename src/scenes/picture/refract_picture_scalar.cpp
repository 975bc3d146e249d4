// The displacement of the picture by the height field in scalar C++. A row's
// sample positions are computed first, in a loop the compiler vectorises, and
// the picture is then read with plain loads (byte gathers do not vectorise).
// refract_picture uses it where SSE2 is missing.
#include "frame/shared.h"
#include "scenes/picture/picture_distortion.h"

namespace {

// Picture bytes for a row's positions, one load and one store each.
inline void fetch_row_bytes(const uint8_t* picture, const uint16_t* sample, uint8_t* out) {
  // Four to a pass, so the loop's own count costs little beside the loads.
  for (int x = 0; x < kScreenWidth; x += 4) {
    out[x] = picture[sample[x]];
    out[x + 1] = picture[sample[x + 1]];
    out[x + 2] = picture[sample[x + 2]];
    out[x + 3] = picture[sample[x + 3]];
  }
}

}  // namespace

void refract_picture_scalar() {
  // Local copies: stores through back_buffer could otherwise alias the
  // global pointers and force a reload per pixel.
  const uint8_t* const h = buffer_b;
  const uint8_t* const picture = scene_picture;
  uint8_t* const frame = back_buffer;
  // Positions are below 64000, so 16-bit arithmetic, which wraps, still gives
  // them exactly and fits twice as many lanes in a vector.
  uint16_t sample[kScreenWidth];
  for (int y = 15; y <= 184; ++y) {
    const int row = y * kScreenWidth;
    const uint8_t* up = h + row - kScreenWidth;
    const uint8_t* down = h + row + kScreenWidth;
    const uint8_t* left = h + row - 1;
    const uint8_t* right = h + row + 1;
    for (int x = 0; x < kScreenWidth; ++x) {
      // row_offsets[y + dy] + x + dx, with row_offsets[r] = r * 320.
      const uint16_t dy = static_cast<uint16_t>(up[x] - down[x]);
      const uint16_t dx = static_cast<uint16_t>(left[x] - right[x]);
      sample[x] = static_cast<uint16_t>(row + x + dy * kScreenWidth + dx);
    }
    fetch_row_bytes(picture, sample, frame + row);
  }
}
