// A span's pixels with SSE2, sixteen at a time: fill_span chooses it for
// spans of 4 pixels or more where the machine has SSE2.
#include <cstring>

#include "render3d/span_fill.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace {

// Pixel k of a span is the high byte of start + k * step in 16 bits, which is
// what the stepping accumulator holds there; so sixteen pixels can be made at
// once from any first k. Stores that overlap rewrite equal bytes, which lets
// the last piece of a span end exactly at its right end.
class SpanLanes {
 public:
  SpanLanes(uint16_t start, uint16_t step)
      : start_(start),
        step_(step),
        ramp_(_mm_mullo_epi16(_mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7),
                              _mm_set1_epi16(static_cast<int16_t>(step)))),
        eight_steps_(_mm_set1_epi16(static_cast<int16_t>(step * 8))) {}

  // Pixels k .. k + 15.
  __m128i from(int32_t k) const {
    const __m128i low = _mm_add_epi16(
        _mm_set1_epi16(static_cast<int16_t>(static_cast<uint16_t>(start_ + k * step_))), ramp_);
    const __m128i high = _mm_add_epi16(low, eight_steps_);
    return _mm_packus_epi16(_mm_srli_epi16(low, 8), _mm_srli_epi16(high, 8));
  }

 private:
  uint16_t start_;
  uint16_t step_;
  __m128i ramp_;
  __m128i eight_steps_;
};

}  // namespace

void fill_span_sse2(uint8_t* out, int32_t count, uint16_t start, uint16_t step) {
  const SpanLanes lanes(start, step);
  if (count >= 16) {
    int32_t k = 0;
    for (; k + 16 <= count; k += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), lanes.from(k));
    if (k < count) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + count - 16), lanes.from(count - 16));
  } else if (count >= 8) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), lanes.from(0));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + count - 8), lanes.from(count - 8));
  } else {
    const uint32_t first = static_cast<uint32_t>(_mm_cvtsi128_si32(lanes.from(0)));
    const uint32_t last = static_cast<uint32_t>(_mm_cvtsi128_si32(lanes.from(count - 4)));
    std::memcpy(out, &first, 4);
    std::memcpy(out + count - 4, &last, 4);
  }
}

#endif
