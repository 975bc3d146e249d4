// One frame of the refraction and the lens at a fixed tick, beside a 64000-byte
// memcpy as the floor. Each frame case reports its time as a multiple of the
// floor measured in the same run (counter "x_floor").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "frame/shared.h"
#include "scenes/middle/lens.h"
#include "scenes/middle/refraction.h"
#include "scenes/picture/picture_distortion.h"
#include "scenes/picture/picture_distortion_plain.h"
#include "support/harness.h"

namespace {

SceneHarness& harness() {
  static std::unique_ptr<SceneHarness> instance = std::make_unique<SceneHarness>();
  return *instance;
}

std::vector<uint8_t>& copy_source() {
  static std::vector<uint8_t> bytes(64000, 7);
  return bytes;
}
std::vector<uint8_t>& copy_target() {
  static std::vector<uint8_t> bytes(64000, 0);
  return bytes;
}

void copy_frame() {
  std::memcpy(copy_target().data(), copy_source().data(), 64000);
  benchmark::ClobberMemory();
}

// Seconds per call, the best of several timed batches.
template <typename F>
double seconds_per_call(F&& f, int calls) {
  double best = 1e9;
  for (int batch = 0; batch < 7; ++batch) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) f();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    best = std::min(best, elapsed.count() / calls);
  }
  return best;
}

double floor_seconds() {
  static const double floor = seconds_per_call(copy_frame, 2000);
  return floor;
}

// Runs one frame routine per iteration and reports its ratio to the floor.
template <typename F>
void run_frames(benchmark::State& state, F&& frame) {
  harness();
  for (auto _ : state) {
    frame();
    benchmark::ClobberMemory();
  }
  state.counters["x_floor"] = seconds_per_call(frame, 200) / floor_seconds();
}

void BM_MemcpyFloor(benchmark::State& state) {
  for (auto _ : state) copy_frame();
}
BENCHMARK(BM_MemcpyFloor);

// The tables live in buffer_c one at a time, as in the show.
enum class Table { kRings, kLens };
void use_table(Table table) {
  static Table current = Table::kLens;
  static bool built = false;
  harness();
  if (built && current == table) return;
  if (table == Table::kRings) build_ring_table();
  else build_lens_distances();
  current = table;
  built = true;
}

void refraction_frame_plain() {
  place_ring_windows();
  double_pixels();
  smooth_heights_plain(14, 185);
  refract_picture_plain();
  present_band();
}

void BM_RefractionFrame(benchmark::State& state) {
  use_table(Table::kRings);
  run_frames(state, [] {
    ticks = 3100;
    refraction_frame();
  });
}
BENCHMARK(BM_RefractionFrame);

void BM_RefractionFramePlain(benchmark::State& state) {
  use_table(Table::kRings);
  run_frames(state, [] {
    ticks = 3100;
    refraction_frame_plain();
  });
}
BENCHMARK(BM_RefractionFramePlain);

void BM_LensFrame(benchmark::State& state) {
  use_table(Table::kLens);
  run_frames(state, [] {
    ticks = 3650;
    lens_frame();
    present_band();
  });
}
BENCHMARK(BM_LensFrame);

void BM_LensFramePlain(benchmark::State& state) {
  use_table(Table::kLens);
  run_frames(state, [] {
    ticks = 3650;
    build_lens_scales(lens_power(ticks));
    draw_lens_band_plain();
    present_band();
  });
}
BENCHMARK(BM_LensFramePlain);

// The refraction frame's parts. The smoothing works in place, so each pass
// starts from a saved height field (the copy is one floor's worth).
std::vector<uint8_t>& saved_heights() {
  static std::vector<uint8_t> heights = [] {
    use_table(Table::kRings);
    ticks = 3100;
    place_ring_windows();
    double_pixels();
    return std::vector<uint8_t>(buffer_b, buffer_b + 64000);
  }();
  return heights;
}

template <void (*Smooth)(int, int)>
void BM_Smoothing(benchmark::State& state) {
  const std::vector<uint8_t>& heights = saved_heights();
  run_frames(state, [&] {
    std::memcpy(buffer_b, heights.data(), 64000);
    Smooth(14, 185);
  });
}
BENCHMARK(BM_Smoothing<smooth_heights>)->Name("BM_SmoothHeights");
BENCHMARK(BM_Smoothing<smooth_heights_plain>)->Name("BM_SmoothHeightsPlain");

template <void (*Refract)()>
void BM_Refract(benchmark::State& state) {
  std::memcpy(buffer_b, saved_heights().data(), 64000);
  smooth_heights(14, 185);
  run_frames(state, [] { Refract(); });
}
BENCHMARK(BM_Refract<refract_picture>)->Name("BM_RefractPicture");
BENCHMARK(BM_Refract<refract_picture_plain>)->Name("BM_RefractPicturePlain");

}  // namespace
