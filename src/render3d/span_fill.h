// The pixels of one Gouraud span: pixel k is the high byte of the 8.8
// accumulator start + k * step, which wraps at 16 bits. fill_span is what the
// filler calls; it chooses fill_span_sse2 for spans of 4 pixels or more where
// the machine has SSE2, else fill_span_scalar. Both write the same bytes.
#pragma once

#include <cstdint>

void fill_span_sse2(uint8_t* out, int32_t count, uint16_t start, uint16_t step);
void fill_span_scalar(uint8_t* out, int32_t count, uint16_t start, uint16_t step);

inline void fill_span(uint8_t* out, int32_t count, uint16_t start, uint16_t step) {
#if defined(__SSE2__)
  if (count >= 4) {
    fill_span_sse2(out, count, start, step);
    return;
  }
#endif
  fill_span_scalar(out, count, start, step);
}
