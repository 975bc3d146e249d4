// The in-place smoothing pass. Each pixel's left neighbour is the value just
// written, so the whole range is one dependency chain; carrying that value in
// a register instead of reloading it from memory is what keeps it short.
#include "driver/shared.h"
#include "scenes/middle/picture_distortion.h"

void smooth_heights(int first_row, int last_row) {
  uint8_t* h = buffer_b;
  const int begin = first_row * kScreenWidth;
  const int end = last_row * kScreenWidth + kScreenWidth;
  int left = h[begin - 1];
  for (int p = begin; p < end; ++p) {
    const int s = h[p - kScreenWidth] + left + h[p + 1] + h[p + kScreenWidth];
    // (s >> 2) - 1 floored at 0, in the form with one fewer step in the chain.
    const int lowered = s - 4;
    left = (lowered > 0 ? lowered : 0) >> 2;
    h[p] = static_cast<uint8_t>(left);
  }
}
