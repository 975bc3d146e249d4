// What one "how it's made" view costs per frame at the offline size,
// 1280x960, and at the window's and the page's smaller 4:3 sizes, 960x720 and
// 640x480: the show runs to a frame of the scene and the view is drawn there
// over and over from that frame's state. The aim is at most 1 ms per view
// natively at every size. The plain show does none of this work: with no view asked
// for, no scene keeps or computes anything for the views.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/show_runner.h"
#include "driver/timeline.h"
#include "platform/dac.h"
#include "platform/offline/offline_backend.h"
#include "scenes/scene_views.h"
#include "support/fixtures.h"

namespace {

void BM_View(benchmark::State& state, const char* scene, int64_t frame, const char* name) {
  const int width = static_cast<int>(state.range(0)), height = width * 3 / 4;
  ShowStart start;
  if (!find_show_start(scene, &start)) {
    state.SkipWithError("no such scene");
    return;
  }
  OfflineBackend backend;
  backend.set_data_dirs({std::string(MOONLARK_SOURCE_DIR) + "/data"});
  backend.set_quiet(true);
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  bool drawn = false;
  backend.on_frame = [&](const OfflineFrame& f) {
    if (f.show_frame < frame) return;
    const SceneView* view = find_view(f.step, name);
    if (view == nullptr) {
      state.SkipWithError("the frame's scene has no such view");
    } else {
      uint8_t palette[768];
      for (int i = 0; i < 768; ++i) palette[i] = dac_to_rgb8(f.dac->colours[static_cast<size_t>(i)]);
      const ViewFrame input = {f.screen, palette, f.ticks};
      ViewCanvas canvas = {rgb.data(), width, height};
      for (auto _ : state) {
        view->draw(input, canvas);
        benchmark::ClobberMemory();
      }
      drawn = true;
    }
    backend.press_escape_at_frame(f.index);
  };
  run_show_at(backend, start);
  if (!drawn && !state.error_occurred()) state.SkipWithError("the frame was never drawn");
}

// The argument is the canvas width; the height is three quarters of it.
#define VIEW_BENCH(label, scene, frame, name)             \
  BENCHMARK_CAPTURE(BM_View, label, scene, frame, name)   \
      ->Arg(1280)                                         \
      ->Arg(960)                                          \
      ->Arg(640)                                          \
      ->Unit(benchmark::kMicrosecond)                     \
      ->Iterations(200)

VIEW_BENCH(title_palette, "title_cards", 200, "palette");
VIEW_BENCH(blob_points, "blob_curve_scene", 1500, "points");
VIEW_BENCH(blob_sprite, "blob_curve_scene", 1500, "sprite");
VIEW_BENCH(warp_grid, "warp_scene", 2200, "grid");
VIEW_BENCH(warp_border, "warp_scene", 2200, "border");
VIEW_BENCH(refraction_heights, "refraction_scene", 3300, "heights");
VIEW_BENCH(refraction_smoothed, "refraction_scene", 3300, "smoothed");
VIEW_BENCH(lens_offsets, "lens_scene", 4010, "offsets");
VIEW_BENCH(ring_wire, "morphing_ring_scene", 5000, "wire");
VIEW_BENCH(ring_order, "morphing_ring_scene", 5000, "order");
VIEW_BENCH(ring_normals, "morphing_ring_scene", 5000, "normals");
VIEW_BENCH(capsule_order, "twin_capsule_scene", 6000, "order");
VIEW_BENCH(swirl_rings, "swirl_scene", 7200, "rings");
VIEW_BENCH(ripple_heights, "ripple_scene", 8100, "heights");
VIEW_BENCH(ripple_plates, "ripple_scene", 8100, "plates");

}  // namespace
