// One frame of the blob curve and of the patch warp at a fixed tick, beside a
// 64000-byte memcpy as the floor. Each scene's ratio to the floor is reported
// as a counter of its own case.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "frame/shared.h"
#include "scenes/middle/warp.h"
#include "scenes/middle/warp_plain.h"
#include "scenes/opening/blob_curve.h"
#include "scenes/opening/blob_curve_plain.h"
#include "support/harness.h"

namespace {

std::vector<uint8_t> bench_picture() {
  std::vector<uint8_t> p(kFrameBytes);
  for (int i = 0; i < kFrameBytes; ++i) p[i] = static_cast<uint8_t>((i * 7 + i / 320 * 13) % 164);
  return p;
}

struct Frames {
  std::vector<uint8_t> picture = bench_picture();
  SceneHarness harness{&picture};
};

Frames& frames() {
  static Frames f;
  return f;
}

// Seconds per call of fn, measured over enough calls for a stable figure.
template <typename Fn>
double seconds_per_call(Fn fn) {
  using clock = std::chrono::steady_clock;
  for (int k = 0; k < 50; ++k) fn();
  double best = 1e9;
  for (int round = 0; round < 5; ++round) {
    const int calls = 400;
    const auto start = clock::now();
    for (int k = 0; k < calls; ++k) fn();
    best = std::min(best, std::chrono::duration<double>(clock::now() - start).count() / calls);
  }
  return best;
}

void copy_frame() {
  std::memcpy(screen, back_buffer, kFrameBytes);
  benchmark::ClobberMemory();
}

constexpr int32_t kBlobTick = 1300;
constexpr int32_t kWarpTick = 2100;

void blob_frame() { draw_blob_frame(kBlobTick, kBlobTick); }
void blob_frame_plain() { draw_blob_frame_plain(kBlobTick, kBlobTick); }

void warp_frame() {
  ticks.store(kWarpTick);
  animate_warp_points();
  sample_warp_edges();
  render_warp();
  std::memcpy(screen, back_buffer, kFrameBytes);
}
// The pixel pass alone (with the patch set-up it starts with), the border
// points and edge samples made once for the tick.
void edges_once() {
  static const bool edges = [] {
    ticks.store(kWarpTick);
    animate_warp_points();
    sample_warp_edges();
    return true;
  }();
  (void)edges;
}
void warp_render_only() {
  edges_once();
  render_warp();
}
// The parts of a frame around the pixels: the border points and their edge
// samples, and the patch set-up alone.
void warp_edges_only() {
  ticks.store(kWarpTick);
  animate_warp_points();
  sample_warp_edges();
}
void warp_patch_only() {
  edges_once();
  prepare_warp_patch();
}

#if defined(__SSE2__) && defined(__x86_64__)
// The same frame and pixel pass with the SSE2 form, which x86-64 without
// AVX2 gets.
void warp_frame_sse2() {
  ticks.store(kWarpTick);
  animate_warp_points();
  sample_warp_edges();
  prepare_warp_patch();
  render_warp_sse2();
  std::memcpy(screen, back_buffer, kFrameBytes);
}
void warp_render_sse2_only() {
  edges_once();
  prepare_warp_patch();
  render_warp_sse2();
}
#endif

void warp_frame_plain() {
  ticks.store(kWarpTick);
  animate_warp_points();
  sample_warp_edges();
  render_warp_plain();
  std::memcpy(screen, back_buffer, kFrameBytes);
}

template <void (*Frame)()>
void BM_Frame(benchmark::State& state) {
  frames();
  for (auto _ : state) {
    Frame();
    benchmark::ClobberMemory();
  }
  // The floor measured in this same run, so the ratio holds across machines.
  state.counters["x_memcpy"] = seconds_per_call(Frame) / seconds_per_call(copy_frame);
}

BENCHMARK(BM_Frame<copy_frame>)->Name("memcpy_64000")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame<blob_frame>)->Name("blob_frame")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame<blob_frame_plain>)->Name("blob_frame_plain")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame<warp_frame>)->Name("warp_frame")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame<warp_render_only>)->Name("warp_render")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame<warp_edges_only>)->Name("warp_edges")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame<warp_patch_only>)->Name("warp_patch")->Unit(benchmark::kMicrosecond);
#if defined(__SSE2__) && defined(__x86_64__)
BENCHMARK(BM_Frame<warp_frame_sse2>)->Name("warp_frame_sse2")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame<warp_render_sse2_only>)->Name("warp_render_sse2")->Unit(benchmark::kMicrosecond);
#endif
BENCHMARK(BM_Frame<warp_frame_plain>)->Name("warp_frame_plain")->Unit(benchmark::kMicrosecond);

}  // namespace
