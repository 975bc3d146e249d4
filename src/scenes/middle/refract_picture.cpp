// The displacement as frames draw it: the SSE2 form where the machine has
// it, else the scalar one. Both give refract_picture_plain's bytes. In
// WebAssembly the scalar one is the faster (its byte gathers beat the SSE2
// form's word shuffles there), so the page takes it.
#include "scenes/middle/picture_distortion.h"

void refract_picture() {
#if defined(__SSE2__) && !defined(__wasm__)
  refract_picture_sse2();
#else
  refract_picture_scalar();
#endif
}
