// The displacement of the picture by the height field. A row's sample
// positions are computed first, in a loop the compiler vectorises, and the
// picture is then read with plain loads (byte gathers do not vectorise).
#include "driver/shared.h"
#include "scenes/middle/picture_distortion.h"

void refract_picture() {
  const uint8_t* h = buffer_b;
  int32_t sample[kScreenWidth];
  for (int y = 15; y <= 184; ++y) {
    const int row = y * kScreenWidth;
    const uint8_t* up = h + row - kScreenWidth;
    const uint8_t* down = h + row + kScreenWidth;
    const uint8_t* left = h + row - 1;
    const uint8_t* right = h + row + 1;
    for (int x = 0; x < kScreenWidth; ++x) {
      // row_offsets[y + dy] + x + dx, with row_offsets[r] = r * 320.
      const int32_t dy = static_cast<int32_t>(up[x]) - down[x];
      const int32_t dx = static_cast<int32_t>(left[x]) - right[x];
      sample[x] = row + dy * kScreenWidth + x + dx;
    }
    uint8_t* out = back_buffer + row;
    for (int x = 0; x < kScreenWidth; ++x) out[x] = scene_picture[sample[x]];
  }
}
