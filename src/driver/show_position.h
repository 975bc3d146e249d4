// Positions in the show: frame n is the n-th frame of a whole show played
// from the start at one tick per frame, the numbering of `moonlark frames`.
// Up to the end card a position is the tick itself; the end card resets
// ticks to 0 twice, so its pulse and its fade start again from tick 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "scenes/opening/cards.h"

// The end card is entered on the tick after the ripple scene's end test.
inline constexpr int64_t kEndCardFrame = 9078;  // first pulse frame (ticks 0)
inline constexpr int64_t kEndCardFadeFrame = kEndCardFrame + kEndCardPulseLastTick + 1;  // ticks 0 again
inline constexpr int64_t kShowFrames = kEndCardFrame + kEndCardTicks;  // frames 0..9446
static_assert(kEndCardFadeFrame == 9191 && kShowFrames == 9447);

// A scene of the show seen as a chapter of a film. show_chapters is the one
// table of the scenes' names: the command line, its help, the window's
// overlay and the web page all read them from here.
struct ShowChapter {
  const char* scene;    // the command-line name: the timeline step that draws it
  const char* title;    // the display name: "Title cards", "Swirl"...
  int64_t first_frame;
  int64_t last_frame;
};
// Each scene starts on the tick after the previous one's end test; the end
// card's 113 pulse frames and 256 fade frames follow the ripple scene. The
// count is a constant so that what is kept per chapter (the seek's entry
// states, the viewer's marks) is sized from this table.
inline constexpr ShowChapter show_chapters[] = {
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
inline constexpr size_t show_chapter_count = std::size(show_chapters);

// The chapter that draws frame `frame` (clamped to the show).
size_t chapter_at(int64_t frame);
// The value of ticks while frame `frame` is drawn.
int32_t ticks_at_frame(int64_t frame);
// The end card's phase offset: the position of its frames is offset + ticks.
// 0 before the end card, then kEndCardFrame, then kEndCardFadeFrame.
int64_t frame_offset_of_phase(int phase);
