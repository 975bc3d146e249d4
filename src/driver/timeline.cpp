// The scene timeline. Each scene returns by itself once ticks passes its own
// end value, so the schedule is absolute: a slow step makes the next scene
// start later but never end later.
#include "driver/timeline.h"

#include <cstring>

#include "driver/frame_services.h"
#include "driver/shared.h"
#include "platform/platform.h"
#include "scenes/middle/lens.h"
#include "scenes/middle/refraction.h"
#include "scenes/middle/warp.h"
#include "scenes/opening/blob_curve.h"
#include "scenes/opening/blob_palette.h"
#include "scenes/opening/cards.h"

namespace {

// Stand-in for a scene that is not built yet: a black screen until the
// scene's own end tick, testing Escape every frame, so the show keeps its
// full length and every boundary stays where it belongs.
template <int32_t kEnd, bool kInclusive>
void black_until() {
  clear_screen();
  do {
    wait_retrace();
    check_escape();
  } while (kInclusive ? ticks <= kEnd : ticks < kEnd);
}

// Stand-in for a precalculation or palette step that is not built yet.
void nothing_yet() {}

void colour_255_white() {
  port_write(kDacWriteIndexPort, 255);
  for (int c = 0; c < 3; ++c) port_write(kDacDataPort, 63);
}

void brightness_0() { set_brightness(0); }

}  // namespace

const TimelineStep timeline[] = {
    {"title_cards", title_cards, true},
    {"upload_blob_palette", upload_blob_palette, true},
    {"blob_curve_scene", blob_curve_scene, true},
    {"set_brightness", brightness_0, true},
    {"warp_scene", warp_scene, true},
    {"clear_screen", clear_screen, true},
    {"refraction_scene", refraction_scene, true},
    {"build_lens_distances", build_lens_distances, true},
    {"lens_scene", lens_scene, true},
    {"morphing_ring_scene", black_until<5273, false>, false},
    {"twin_capsule_scene", black_until<6193, false>, false},
    {"colour_255_white", colour_255_white, true},
    {"build_swirl_rings", nothing_yet, false},
    {"clear_screen", clear_screen, true},
    {"set_brightness", brightness_0, true},
    {"swirl_scene", black_until<7762, true>, false},
    {"show_greetings_caption", nothing_yet, false},
    {"ripple_scene", black_until<9077, true>, false},
    {"end_card", end_card, true},
};
const size_t timeline_length = sizeof(timeline) / sizeof(timeline[0]);

void run_startup_precalculations() {
  build_ring_table();
}

void run_timeline(size_t first) {
  for (size_t i = first; i < timeline_length; ++i) {
    platform_note_step(timeline[i].name);
    timeline[i].run();
  }
}

size_t find_timeline_step(const char* name) {
  for (size_t i = 0; i < timeline_length; ++i)
    if (std::strcmp(timeline[i].name, name) == 0) return i;
  return timeline_length;
}
