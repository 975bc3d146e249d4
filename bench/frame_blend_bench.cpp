// The blend's mix (--blend, the page's ?blend) against the cost of copying
// one 64000-byte frame measured in the same run: the page mixes 320x200 RGBA
// pixels at every refresh, the window the picture at its scaled size.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "viewer/frame_blend.h"

namespace {

uint8_t copy_source[64000];
uint8_t copy_target[64000];

void BM_Memcpy64000(benchmark::State& state) {
  for (auto _ : state) {
    std::memcpy(copy_target, copy_source, sizeof copy_target);
    benchmark::DoNotOptimize(copy_target);
  }
}
BENCHMARK(BM_Memcpy64000);

// Two frames of varied pixels, mixed at a weight between the ends (the
// ends are plain copies).
void BM_MixArgb(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  std::vector<uint32_t> older(n), newer(n), out(n);
  for (size_t i = 0; i < n; ++i) {
    older[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    newer[i] = 0xFF000000u | static_cast<uint32_t>(i * 40503u);
  }
  for (auto _ : state) {
    mix_argb(out.data(), older.data(), newer.data(), n, 0.4);
    benchmark::DoNotOptimize(out.data());
  }
}
// The page's frame; the window's 960x720 and 1280x960 pictures.
BENCHMARK(BM_MixArgb)->Arg(320 * 200)->Arg(960 * 720)->Arg(1280 * 960);

}  // namespace
