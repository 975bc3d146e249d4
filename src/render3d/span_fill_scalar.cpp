// A span's pixels one at a time, stepping the accumulator as the rule does.
#include "render3d/span_fill.h"

void fill_span_scalar(uint8_t* out, int32_t count, uint16_t start, uint16_t step) {
  uint16_t acc = start;
  for (int32_t k = 0; k < count; ++k) {
    out[k] = static_cast<uint8_t>(acc >> 8);
    acc = static_cast<uint16_t>(acc + step);
  }
}
