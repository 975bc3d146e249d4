// The ripple greetings: scene_picture seen through circular water waves from
// a centre that moves from segment to segment, a name plate held still above
// the water in the first four segments and the GREETINGS caption at the top
// left through the first five. The driver calls show_greetings_caption, then
// ripple_scene.
#pragma once

#include <cstdint>

#include "frame/shared.h"

namespace ripple {
// The water spans rows 14..185: the band plus the rows its smoothing and
// refraction read above and below it.
inline constexpr int kFirstRow = 14;
inline constexpr int kLastRow = 185;
inline constexpr int kFirstByte = kFirstRow * kScreenWidth;
inline constexpr int kEndByte = (kLastRow + 1) * kScreenWidth;
}  // namespace ripple

// After a retrace wait, programs the grey ramp (DAC 224 + k = 2k, 2k, 2k) and
// copies the caption to rows 0..13, columns 0..100 of screen.
void show_greetings_caption();
// Runs the six segments; returns with ticks > 9077 and the palette black.
void ripple_scene();

// Rows 14..185 of buffer_c: each pixel's approximate distance from the wave
// centre (column x, row y), rounded, kept modulo 256.
void build_ripple_distances(int x, int y);
// Height of the wave at each distance byte for the current ticks (109..147).
extern uint8_t wave_table[256];
void make_wave_table();
// Rows 14..185 of buffer_b: wave_table of the distance map. map_heights is
// what frames call; it chooses map_heights_sse2 where the machine has SSE2,
// else map_heights_scalar. map_heights_plain, one byte at a time as the rule
// is written, is for tests and benchmarks; the other forms give its bytes.
void map_heights();
void map_heights_plain();
void map_heights_scalar();
void map_heights_sse2();
// Draws plate n (1..4) opaque into back_buffer at its place.
void draw_name_plate(int n);
// The breathing brightness: 0 at the crest, -12 at the trough.
int32_t ripple_pulse_level(int32_t at_ticks);
