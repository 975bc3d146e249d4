// The smoothing pass as frames run it: the SSE2 form where the machine has
// it, else the scalar one. Both give smooth_heights_plain's bytes.
#include "scenes/picture/picture_distortion.h"

void smooth_heights(int first_row, int last_row) {
#if defined(__SSE2__)
  smooth_heights_sse2(first_row, last_row);
#else
  smooth_heights_scalar(first_row, last_row);
#endif
}
