// The water heights one byte at a time as the rule is written: what the forms
// behind map_heights are held to.
#include "frame/shared.h"
#include "scenes/closing/ripple.h"

using namespace ripple;

void map_heights_plain() {
  for (int p = kFirstByte; p < kEndByte; ++p) buffer_b[p] = wave_table[buffer_c[p]];
}
