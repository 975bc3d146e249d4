// One frame of the swirl and of the ripple at a fixed tick, beside the
// 64000-byte copy that bounds any full-frame work from below.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "closing_fixtures.h"
#include "frame/shared.h"
#include "scenes/closing/ripple.h"
#include "scenes/closing/swirl.h"
#include "scenes/closing/swirl_band.h"
#include "scenes/picture/picture_distortion.h"
#include "support/own_buffers.h"

namespace {

// The shared buffers aimed at arrays of our own, as start-up would leave them,
// for the whole run.
struct BenchBuffers : OwnBuffers {
  BenchBuffers() { set_picture(closing_fixtures::busy_picture()); }
};

OwnBuffers& buffers() {
  static BenchBuffers instance;
  return instance;
}

// Tick 6450: the twist at its widest (sin(phase) = 1).
constexpr double kSwirlPhase = 6450 * static_cast<double>(0.031415928f);

void BM_Copy64000(benchmark::State& state) {
  std::vector<uint8_t> from(64000, 1), to(64000, 0);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), 64000);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Copy64000);

void BM_SwirlFrame(benchmark::State& state) {
  buffers();
  build_swirl_rings();
  for (auto _ : state) {
    swirl_frame(kSwirlPhase);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SwirlFrame);

// The band alone in its three forms: the plain rule, scalar, and the one
// frames use.
void BM_SwirlBandPlain(benchmark::State& state) {
  buffers();
  build_swirl_rings();
  build_swirl_angles(kSwirlPhase);
  for (auto _ : state) {
    swirl_band_plain();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SwirlBandPlain);

void BM_SwirlBandScalar(benchmark::State& state) {
  buffers();
  build_swirl_rings();
  build_swirl_angles(kSwirlPhase);
  for (auto _ : state) {
    swirl_band_scalar();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SwirlBandScalar);

void BM_SwirlBand(benchmark::State& state) {
  buffers();
  build_swirl_rings();
  build_swirl_angles(kSwirlPhase);
  for (auto _ : state) {
    swirl_band();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SwirlBand);

// A ripple frame of segment 1 at tick 7900, without the palette upload and
// the Escape check (frame services, not the scene's work).
void BM_RippleFrame(benchmark::State& state) {
  buffers();
  build_ripple_distances(240, 140);
  ticks.store(7900);
  for (auto _ : state) {
    make_wave_table();
    map_heights();
    smooth_heights(15, 184);
    refract_picture();
    draw_name_plate(1);
    present_band();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RippleFrame);

// The ripple's own parts, apart from the shared smoothing and refraction.
void BM_RippleWaveTable(benchmark::State& state) {
  ticks.store(7900);
  for (auto _ : state) {
    make_wave_table();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RippleWaveTable);

void BM_RippleHeights(benchmark::State& state) {
  buffers();
  build_ripple_distances(240, 140);
  ticks.store(7900);
  make_wave_table();
  for (auto _ : state) {
    map_heights();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RippleHeights);

void BM_RippleSmoothing(benchmark::State& state) {
  buffers();
  build_ripple_distances(240, 140);
  ticks.store(7900);
  make_wave_table();
  for (auto _ : state) {
    state.PauseTiming();
    map_heights();
    state.ResumeTiming();
    smooth_heights(15, 184);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RippleSmoothing);

void BM_RippleRefraction(benchmark::State& state) {
  buffers();
  build_ripple_distances(240, 140);
  ticks.store(7900);
  make_wave_table();
  map_heights();
  smooth_heights(15, 184);
  for (auto _ : state) {
    refract_picture();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RippleRefraction);

}  // namespace
