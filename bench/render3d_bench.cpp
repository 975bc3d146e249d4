// One polygon frame of each scene, and the filler alone, against the cost of
// copying one 64000-byte frame measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "frame/frame_services.h"
#include "render3d/gouraud_filler.h"
#include "scenes/polygons/capsule_mesh.h"
#include "scenes/polygons/frame_overlays.h"
#include "scenes/polygons/morphing_ring_scene.h"
#include "scenes/polygons/poly_scene_loop.h"
#include "scenes/polygons/ring_mesh.h"
#include "scenes/polygons/twin_capsule_scene.h"
#include "support/harness.h"
#include "support/own_buffers.h"

namespace {

const std::vector<uint8_t> kBlankPicture(64000, 0);

uint8_t floor_source[64000];
uint8_t floor_target[64000];

void copy_frame() {
  std::memcpy(floor_target, floor_source, sizeof floor_target);
  benchmark::DoNotOptimize(floor_target);
  benchmark::ClobberMemory();
}

// Seconds per 64000-byte memcpy: the best of a few batches.
double memcpy_floor_seconds() {
  static const double floor = [] {
    double best = 1;
    for (int batch = 0; batch < 20; ++batch) {
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < 1000; ++i) copy_frame();
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      best = std::min(best, took.count() / 1000);
    }
    return best;
  }();
  return floor;
}

// Times the benchmark's loop and reports its time per iteration as a
// multiple of the memcpy floor.
class FloorRatio {
 public:
  explicit FloorRatio(benchmark::State& state) : state_(state) { memcpy_floor_seconds(); }
  ~FloorRatio() {
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start_;
    const double per_iteration = took.count() / static_cast<double>(state_.iterations());
    state_.counters["x_memcpy"] = per_iteration / memcpy_floor_seconds();
  }

 private:
  benchmark::State& state_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

void BM_MemcpyFloor(benchmark::State& state) {
  {
    FloorRatio ratio(state);
    for (auto _ : state) copy_frame();
  }
}
BENCHMARK(BM_MemcpyFloor);

// A hold frame: render step, overlays, retrace wait, show.
void run_frames(benchmark::State& state, void (*render)(), int32_t tick) {
  SceneHarness harness(&kBlankPicture);
  FloorRatio ratio(state);
  for (auto _ : state) {
    harness.set_ticks(tick);  // showing a frame advances the offline clock
    render();
    grid_overlay();
    inset_view();
    wait_retrace();
    show_poly_frame();
  }
}

void BM_RingFrame(benchmark::State& state) {
  build_ring_mesh();
  run_frames(state, ring_render_step, static_cast<int32_t>(state.range(0)));
}
// A round ring, a squared one and a pinched star.
BENCHMARK(BM_RingFrame)->Arg(4400)->Arg(4700)->Arg(4860)->Unit(benchmark::kMicrosecond);

void BM_CapsulesFrame(benchmark::State& state) {
  build_capsule_mesh();
  run_frames(state, capsules_render_step, static_cast<int32_t>(state.range(0)));
}
BENCHMARK(BM_CapsulesFrame)->Arg(5580)->Arg(5760)->Unit(benchmark::kMicrosecond);

// 512 small triangles (corners within 24 x 24 pixels) scattered over the
// frame, colours across both ramps.
void BM_Filler512Small(benchmark::State& state) {
  OwnBuffers own;  // the filler draws into own.back
  std::vector<tri_vertex> corners;
  uint32_t seed = 12345;
  auto next = [&seed](int range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(range));
  };
  for (int t = 0; t < 512; ++t) {
    const int32_t x = next(300), y = next(180);
    for (int c = 0; c < 3; ++c) corners.push_back({x + next(24), y + next(24), next(193)});
  }
  {
    FloorRatio ratio(state);
    for (auto _ : state) {
      for (size_t i = 0; i < corners.size(); i += 3) fill_gouraud_triangle(corners[i], corners[i + 1], corners[i + 2]);
      benchmark::ClobberMemory();
    }
  }
}
BENCHMARK(BM_Filler512Small)->Unit(benchmark::kMicrosecond);

}  // namespace
