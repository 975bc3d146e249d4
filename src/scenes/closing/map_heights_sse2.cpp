// The water heights with SSE2, which map_heights chooses where the machine
// has it.
#include <cstring>

#include "frame/shared.h"
#include "scenes/closing/ripple.h"

#if defined(__SSE2__)
#include <emmintrin.h>

using namespace ripple;

namespace {

// One 32-bit load per height, from a copy of the table padded so the three
// bytes past entry 255 are there to read; the wanted byte is the lowest.
inline __m128i fetch(const uint8_t* table, uint64_t index) {
  int32_t four;
  std::memcpy(&four, table + index, 4);
  return _mm_cvtsi32_si128(four);
}

// Sixteen lookups. Interleaving the low bytes of the fetched words gathers
// the wanted bytes in order at the bottom of the vector, the rest above them.
inline __m128i look_up16(const uint8_t* table, uint64_t lo, uint64_t hi) {
  const auto eight = [table](uint64_t d) {
    const __m128i b01 = _mm_unpacklo_epi8(fetch(table, d & 0xFF), fetch(table, (d >> 8) & 0xFF));
    const __m128i b23 = _mm_unpacklo_epi8(fetch(table, (d >> 16) & 0xFF), fetch(table, (d >> 24) & 0xFF));
    const __m128i b45 = _mm_unpacklo_epi8(fetch(table, (d >> 32) & 0xFF), fetch(table, (d >> 40) & 0xFF));
    const __m128i b67 = _mm_unpacklo_epi8(fetch(table, (d >> 48) & 0xFF), fetch(table, d >> 56));
    return _mm_unpacklo_epi32(_mm_unpacklo_epi16(b01, b23), _mm_unpacklo_epi16(b45, b67));
  };
  return _mm_unpacklo_epi64(eight(lo), eight(hi));
}

}  // namespace

void map_heights_sse2() {
  // Locals: byte stores may alias anything, the buffer pointers included.
  const uint8_t* const distances = buffer_c;
  uint8_t* const heights = buffer_b;
  // Byte lookups do not vectorise and the byte-at-a-time loop is held to one
  // store per byte; here sixteen distances come in two 64-bit loads and their
  // heights leave in one vector store.
  static_assert((kEndByte - kFirstByte) % 16 == 0);
  alignas(16) uint8_t table[256 + 16] = {};
  std::memcpy(table, wave_table, 256);
  for (int p = kFirstByte; p < kEndByte; p += 16) {
    uint64_t lo, hi;
    std::memcpy(&lo, distances + p, 8);
    std::memcpy(&hi, distances + p + 8, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(heights + p), look_up16(table, lo, hi));
  }
}

#endif
