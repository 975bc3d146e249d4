// `moonlark frames` of the whole show: every frame drawn by the offline show
// and written as a PNG by the frame writer's threads into a fresh folder, as
// the command does (no frames.csv). Beside it, the PNGs encoded on one thread,
// for the part the threads share out. The target is under 2 s on a
// many-core machine.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "app/show_runner.h"
#include "frame/shared.h"
#include "platform/dac.h"
#include "platform/io/frame_writer.h"
#include "platform/io/png_writer.h"
#include "platform/offline/offline_backend.h"

namespace {

std::string fresh_folder() {
  std::string dir = (std::filesystem::temp_directory_path() / ("moonlark_frames_bench_" + std::to_string(getpid()))).string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directory(dir);
  return dir;
}

void play_whole_show(const std::function<void(const OfflineFrame&)>& on_frame) {
  OfflineBackend backend;
  backend.set_data_dirs({std::string(MOONLARK_SOURCE_DIR) + "/data"});
  backend.on_frame = on_frame;
  run_show(backend);
}

void BM_WholeShowWrittenOnWriterThreads(benchmark::State& state) {
  const std::string dir = fresh_folder();
  int64_t written = 0;
  for (auto _ : state) {
    FrameWriter writer(dir, Replace::kAllowed);
    play_whole_show([&](const OfflineFrame& f) { writer.add(f.index, f.screen, *f.dac); });
    writer.finish();
    written = writer.written();
  }
  std::filesystem::remove_all(dir);
  state.counters["frames"] = static_cast<double>(written);
  state.counters["threads"] = std::thread::hardware_concurrency();
}
BENCHMARK(BM_WholeShowWrittenOnWriterThreads)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_WholeShowEncodedOnOneThread(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) {
    play_whole_show([&](const OfflineFrame& f) { bytes += encode_indexed_png(f.screen, *f.dac).size(); });
  }
  benchmark::DoNotOptimize(bytes);
}
BENCHMARK(BM_WholeShowEncodedOnOneThread)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
