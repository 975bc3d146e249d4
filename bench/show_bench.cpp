// The whole offline show: every frame of every scene, one tick per frame, no
// PNG writing, on one core. With the picture, the music and the steps of a
// real run (start-up, precalculations, shutdown), only audio is left out.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "app/show_runner.h"
#include "frame/shared.h"
#include "platform/offline/offline_backend.h"

namespace {

void BM_WholeOfflineShow(benchmark::State& state) {
  int64_t frames = 0;
  for (auto _ : state) {
    OfflineBackend backend;
    backend.set_data_dirs({std::string(MOONLARK_SOURCE_DIR) + "/data"});
    run_show(backend);
    frames = backend.frames_completed();
    benchmark::DoNotOptimize(frames);
  }
  state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_WholeOfflineShow)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Memcpy64000(benchmark::State& state) {
  std::vector<uint8_t> a(64000, 1), b(64000);
  for (auto _ : state) {
    uint8_t* src = a.data();
    uint8_t* dst = b.data();
    benchmark::DoNotOptimize(src);
    benchmark::DoNotOptimize(dst);
    std::memcpy(dst, src, 64000);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Memcpy64000);

}  // namespace
