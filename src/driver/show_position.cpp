#include "driver/show_position.h"

#include <cstdio>

// The chapters tile the show: the first starts at frame 0, each of the others
// on the frame after the one before ends, and the last ends on the show's
// last frame. chapter_at and every table sized by the chapters rely on it.
namespace {
constexpr bool chapters_tile_the_show() {
  if (show_chapters[0].first_frame != 0) return false;
  for (size_t k = 1; k < show_chapter_count; ++k)
    if (show_chapters[k].first_frame != show_chapters[k - 1].last_frame + 1) return false;
  return show_chapters[show_chapter_count - 1].last_frame == kShowFrames - 1;
}
}  // namespace
static_assert(chapters_tile_the_show());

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
