// The swirl band as frames draw it: the SSE2 form where the machine has it,
// else the scalar one. Both give swirl_band_plain's bytes. In WebAssembly the
// SSE2 form, built on wasm SIMD through emscripten's headers, is twice as slow
// as the scalar one (the double-to-integer conversions have no vector form
// there), so the page takes the scalar one.
#include "scenes/closing/swirl_band.h"

void swirl_band() {
#if defined(__SSE2__) && !defined(__wasm__)
  swirl_band_sse2();
#else
  swirl_band_scalar();
#endif
}
