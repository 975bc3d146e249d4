// The displacement as frames draw it: the SSE2 form where the machine has
// it (the page too, on WebAssembly SIMD), else the scalar one. Both give
// refract_picture_plain's bytes.
#include "scenes/picture/picture_distortion.h"

void refract_picture() {
#if defined(__SSE2__)
  refract_picture_sse2();
#else
  refract_picture_scalar();
#endif
}
