#include "scenes/picture/picture_distortion_plain.h"

#include "frame/shared.h"

void smooth_heights_plain(int first_row, int last_row) {
  uint8_t* h = buffer_b;
  const int end = last_row * kScreenWidth + kScreenWidth;
  for (int p = first_row * kScreenWidth; p < end; ++p) {
    // The up and left neighbours already hold this pass's values.
    const int s = h[p - kScreenWidth] + h[p - 1] + h[p + 1] + h[p + kScreenWidth];
    const int a = s >> 2;
    h[p] = static_cast<uint8_t>(a > 0 ? a - 1 : 0);
  }
}

void refract_picture_plain() {
  const uint8_t* h = buffer_b;
  for (int y = 15; y <= 184; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const int p = y * kScreenWidth + x;
      const int dx = h[p - 1] - h[p + 1];
      const int dy = h[p - kScreenWidth] - h[p + kScreenWidth];
      // Not clamped to the row: past either end the sample is the neighbouring
      // row's pixel at that linear position.
      back_buffer[p] = scene_picture[row_offsets[y + dy] + x + dx];
    }
  }
}
