#include "scenes/polygons/poly_scene_loop.h"

#include <cstring>

#include "frame/frame_services.h"
#include "frame/shared.h"
#include "scenes/polygons/frame_overlays.h"

namespace {

constexpr int32_t kBlack = kFadeLevels - 1;

void compose(RenderStep render) {
  render();
  grid_overlay();
  inset_view();
}

}  // namespace

void show_poly_frame() {
  std::memcpy(screen, back_buffer, kFrameBytes);
  std::memset(back_buffer, 0, kFrameBytes);
  check_escape();
}

void poly_scene_loop(RenderStep render, const FadePaletteSet& palettes, int32_t t_in,
                     int32_t t_hold, int32_t t_out) {
  // Black at once: the previous scene's last picture is cut away, and the
  // first frame, composed over whatever it left in back_buffer, shows dark.
  upload_fade_palette(palettes, kBlack);
  do {
    compose(render);
    upload_fade_palette(palettes, t_in - ticks.load());
    show_poly_frame();
  } while (ticks.load() <= t_in);

  upload_fade_palette(palettes, 0);
  do {
    compose(render);
    wait_retrace();
    show_poly_frame();
  } while (ticks.load() <= t_hold);

  do {
    compose(render);
    upload_fade_palette(palettes, ticks.load() - t_hold);
    show_poly_frame();
  } while (ticks.load() < t_out);

  upload_fade_palette(palettes, kBlack);
}
