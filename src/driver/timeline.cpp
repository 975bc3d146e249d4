// The scene timeline. Each scene returns by itself once ticks passes its own
// end value, so the schedule is absolute: a slow step makes the next scene
// start later but never end later.
#include "driver/timeline.h"

#include <cstring>
#include <string_view>

#include "driver/seek.h"
#include "driver/show_position.h"
#include "frame/frame_services.h"
#include "frame/shared.h"
#include "platform/platform.h"
#include "scenes/closing/ripple.h"
#include "scenes/closing/swirl.h"
#include "scenes/middle/lens.h"
#include "scenes/middle/refraction.h"
#include "scenes/middle/warp.h"
#include "scenes/opening/blob_curve.h"
#include "scenes/opening/blob_palette.h"
#include "scenes/opening/cards.h"
#include "scenes/polygons/morphing_ring_scene.h"
#include "scenes/polygons/twin_capsule_scene.h"

namespace {

void colour_255_white() {
  port_write(kDacWriteIndexPort, 255);
  for (int c = 0; c < 3; ++c) port_write(kDacDataPort, 63);
}

void brightness_0() { set_brightness(0); }

}  // namespace

const TimelineStep timeline[] = {
    {"title_cards", title_cards},
    {"upload_blob_palette", upload_blob_palette},
    {"blob_curve_scene", blob_curve_scene},
    {"set_brightness", brightness_0},
    {"warp_scene", warp_scene},
    {"clear_screen", clear_screen},
    {"refraction_scene", refraction_scene},
    {"build_lens_distances", build_lens_distances},
    {"lens_scene", lens_scene},
    {"morphing_ring_scene", morphing_ring_scene},
    {"twin_capsule_scene", twin_capsule_scene},
    {"colour_255_white", colour_255_white},
    {"build_swirl_rings", build_swirl_rings},
    {"clear_screen", clear_screen},
    {"set_brightness", brightness_0},
    {"swirl_scene", swirl_scene},
    {"show_greetings_caption", show_greetings_caption},
    {"ripple_scene", ripple_scene},
    {"end_card", end_card},
};
const size_t timeline_length = sizeof(timeline) / sizeof(timeline[0]);

void run_startup_precalculations() {
  build_ring_table();
}

void run_timeline(size_t first) {
  for (size_t i = first; i < timeline_length; ++i) {
    seek_note_step(i);
    platform_note_step(timeline[i].name);
    timeline[i].run();
  }
}

size_t find_timeline_step(const char* name) {
  for (size_t i = 0; i < timeline_length; ++i)
    if (std::strcmp(timeline[i].name, name) == 0) return i;
  return timeline_length;
}

bool find_show_start(const char* name, ShowStart* start) {
  // Each scene starts on the tick after the previous one's end test; the
  // end card is entered at that tick too, and resets ticks itself.
  for (size_t k = 0; k < show_chapter_count; ++k) {
    if (std::strcmp(show_chapters[k].scene, name) != 0) continue;
    size_t step = find_timeline_step(name);
    if (step == timeline_length) return false;
    // Back up over the steps that prepare this scene, to the previous scene.
    size_t first = step;
    while (first > 0 && !(k > 0 && std::strcmp(timeline[first - 1].name, show_chapters[k - 1].scene) == 0))
      --first;
    start->first_step = first;
    start->ticks = static_cast<int32_t>(show_chapters[k].first_frame);
    start->scene = show_chapters[k].scene;
    return true;
  }
  return false;
}
