// Frame times of each scene's frame routine in WebAssembly, run on Node.js: the
// routines and ticks of the native benchmarks in bench/, with the page's flags.
// Built by web/CMakeLists.txt with MOONLARK_WEB_TESTS (scripts/web.sh --tests);
// run with: node --no-experimental-fetch BUILD/cmake/wasm_frames.js
#include <emscripten.h>
#include <cstdio>
#include <cstring>
#include <vector>
#include "frame/frame_services.h"
#include "frame/shared.h"
#include "scenes/closing/ripple.h"
#include "scenes/closing/swirl.h"
#include "scenes/middle/lens.h"
#include "scenes/middle/refraction.h"
#include "scenes/middle/warp.h"
#include "scenes/opening/blob_curve.h"
#include "scenes/picture/picture_distortion.h"
#include "scenes/polygons/capsule_mesh.h"
#include "scenes/polygons/frame_overlays.h"
#include "scenes/polygons/morphing_ring_scene.h"
#include "scenes/polygons/poly_scene_loop.h"
#include "scenes/polygons/ring_mesh.h"
#include "scenes/polygons/twin_capsule_scene.h"
#include "support/harness.h"
#include "viewer/frame_blend.h"
// Mean microseconds per call of f. The 20 calls before t0 go untimed, so first-call costs stay out
// of the mean. emscripten_get_now() counts milliseconds, hence the factor 1000: 8 ms over 400
// calls gives 20.0.
template <typename F> double time_us(F f, int n = 400) {
  for (int i = 0; i < 20; ++i) f();
  double t0 = emscripten_get_now(); for (int i = 0; i < n; ++i) f(); return (emscripten_get_now() - t0) * 1000.0 / n;
}
int main() {
  std::vector<uint8_t> picture(65536);
  // The remainder keeps each byte in 0..163, and i / 320 shifts the pattern by one more per row:
  // pixel 320 gets (2240 + 1) % 164 = 109.
  for (int i = 0; i < 65536; ++i) picture[i] = static_cast<uint8_t>((i * 7 + i / 320) % 164);
  SceneHarness harness(&picture);
  std::printf("memcpy_64000 %.2f\n", time_us([] { std::memcpy(screen, back_buffer, 64000); }, 5000));
  {
    // ?blend's mix of two 320x200 RGBA frames, as the page does it at each refresh.
    std::vector<uint32_t> older(64000, 0xFF336699u), newer(64000, 0xFF996633u), out(64000);
    std::printf("mix_64000 %.1f\n", time_us([&] { mix_argb(out.data(), older.data(), newer.data(), 64000, 0.4); }, 2000));
  }
  std::printf("blob %.1f\n", time_us([] { draw_blob_frame(1300, 1300); }));
  // The order matters: the edges are sampled from the border points just moved for this tick, and
  // the pixel pass reads those samples.
  std::printf("warp %.1f\n", time_us([&] { harness.set_ticks(2200); animate_warp_points(); sample_warp_edges(); render_warp(); std::memcpy(screen, back_buffer, 64000); }));
  // This table and the lens distances take turns in buffer_c, so each is built right before its
  // own timing; building both up front would leave refraction_frame() reading the lens's data.
  build_ring_table();
  std::printf("refraction %.1f\n", time_us([] { ticks = 3100; refraction_frame(); }));
  build_lens_distances();
  std::printf("lens %.1f\n", time_us([] { ticks = 3650; lens_frame(); present_band(); }));
  build_swirl_rings();
  // About 202.63 radians, or 64.5 pi, where the sine is 1 and the twist is widest.
  const double phase = 6450 * static_cast<double>(0.031415928f);
  std::printf("swirl %.1f\n", time_us([&] { swirl_frame(phase); }));
  build_ripple_distances(240, 140);
  std::printf("ripple %.1f\n", time_us([] { ticks = 7900; make_wave_table(); map_heights(); smooth_heights(15, 184); refract_picture(); draw_name_plate(1); present_band(); }));
  build_ring_mesh();
  // Showing a frame advances the offline clock, so the tick is set again inside every call; set
  // once outside, later calls would time other frames.
  std::printf("ring %.1f\n", time_us([&] { harness.set_ticks(4700); ring_render_step(); grid_overlay(); inset_view(); wait_retrace(); show_poly_frame(); }));
  build_capsule_mesh();
  std::printf("capsules %.1f\n", time_us([&] { harness.set_ticks(5580); capsules_render_step(); grid_overlay(); inset_view(); wait_retrace(); show_poly_frame(); }));
}
