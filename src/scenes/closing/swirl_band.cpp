// The swirl band as frames draw it: the SSE2 form where the machine has it
// (the page too: emscripten's headers build it on WebAssembly SIMD, where it
// runs three times as fast as the scalar one), else the scalar one. Both give
// swirl_band_plain's bytes.
#include "scenes/closing/swirl_band.h"

void swirl_band() {
#if defined(__SSE2__)
  swirl_band_sse2();
#else
  swirl_band_scalar();
#endif
}
