// The in-place smoothing pass with the left value carried in a register: one
// dependency chain through the rows, in the rule's order. smooth_heights uses
// it where SSE2 is missing.
#include "frame/shared.h"
#include "scenes/picture/picture_distortion.h"

void smooth_heights_scalar(int first_row, int last_row) {
  uint8_t* h = buffer_b;
  const int begin = first_row * kScreenWidth;
  const int end = last_row * kScreenWidth + kScreenWidth;
  int left = h[begin - 1];
  for (int p = begin; p < end; ++p) {
    const int s = h[p - kScreenWidth] + left + h[p + 1] + h[p + kScreenWidth];
    const int lowered = s - 4;
    left = (lowered > 0 ? lowered : 0) >> 2;
    h[p] = static_cast<uint8_t>(left);
  }
}
