#include "driver/show_position.h"

// Each scene starts on the tick after the previous one's end test; the end
// card's 113 pulse frames and 256 fade frames follow the ripple scene.
const ShowChapter show_chapters[] = {
    {"title_cards", "Title cards", 0, 887},
    {"blob_curve_scene", "Blob curve", 888, 1776},
    {"warp_scene", "Patch warp", 1777, 2656},
    {"refraction_scene", "Ring refraction", 2657, 3584},
    {"lens_scene", "Pulsing lens", 3585, 4352},
    {"morphing_ring_scene", "Morphing ring", 4353, 5272},
    {"twin_capsule_scene", "Twin capsules", 5273, 6192},
    {"swirl_scene", "Swirl", 6193, 7762},
    {"ripple_scene", "Ripple greetings", 7763, 9077},
    {"end_card", "End card", kEndCardFrame, kShowFrames - 1},
};
const size_t show_chapter_count = sizeof(show_chapters) / sizeof(show_chapters[0]);

size_t chapter_at(int64_t frame) {
  size_t k = 0;
  while (k + 1 < show_chapter_count && show_chapters[k + 1].first_frame <= frame) ++k;
  return k;
}

int32_t ticks_at_frame(int64_t frame) {
  if (frame < 0) frame = 0;
  if (frame >= kShowFrames) frame = kShowFrames - 1;
  if (frame >= kEndCardFadeFrame) return static_cast<int32_t>(frame - kEndCardFadeFrame);
  if (frame >= kEndCardFrame) return static_cast<int32_t>(frame - kEndCardFrame);
  return static_cast<int32_t>(frame);
}

int64_t frame_offset_of_phase(int phase) {
  return phase <= 0 ? 0 : phase == 1 ? kEndCardFrame : kEndCardFadeFrame;
}
