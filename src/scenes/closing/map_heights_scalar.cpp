// The water heights in scalar C++, one table lookup per byte: map_heights
// uses it where SSE2 is missing.
#include "frame/shared.h"
#include "scenes/closing/ripple.h"

using namespace ripple;

void map_heights_scalar() {
  // Locals: byte stores may alias anything, the buffer pointers included.
  const uint8_t* const distances = buffer_c;
  uint8_t* const heights = buffer_b;
  for (int p = kFirstByte; p < kEndByte; ++p) heights[p] = wave_table[distances[p]];
}
