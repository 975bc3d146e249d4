// The ring interference refraction: the picture seen through two drifting
// windows onto one field of concentric cosine rings.
#pragma once

#include <cstdint>

// Where the two 160x100 windows into the ring field sit this frame, in ring
// field pixels. Window 1 spans x 0..160, y 0..80; window 2 x 0..120, y 0..80.
struct RingWindowOffsets {
  int32_t ox1, oy1, ox2, oy2;
};
extern RingWindowOffsets ring_windows;

// The ring field (320x200 bytes, 0..52) into buffer_c. Run once at start-up,
// before the display switches, so its 64000 roots cost no scene time; the
// cosine runs once per distinct root. build_ring_table_plain takes the
// cosine at every pixel as the rule is written, for tests and benchmarks.
void build_ring_table();
void build_ring_table_plain();
// The window offsets for a clock value.
RingWindowOffsets ring_window_offsets(int32_t t);
// Sets ring_windows from ticks, then sums the windows into buffer_s.
void place_ring_windows();
// buffer_s (160x100) = window 1 + window 2 of the ring field.
void sum_ring_windows();
// buffer_b (320x200) = buffer_s with every pixel made a 2x2 block.
void double_pixels();
// One frame without the palette: heights, smoothing, displacement, band copy.
void refraction_frame();
// Fades in from white, shows the rings until tick 3552, fades to black.
void refraction_scene();
