// The swirl: scene_picture twisted about the centre of the screen inside an
// ellipse that fills it, the twist swinging back and forth with time, with a
// negative-palette stretch midway. The driver calls build_swirl_rings once,
// clears the screen, shows level 0 and then runs swirl_scene.
#pragma once

#include <cstdint>

// Fills all 64000 bytes of buffer_c with the ring map: 0 outside the ellipse,
// 1 at its rim up to 159 at the centre. build_swirl_rings works in doubles,
// each ring checked to be the one build_swirl_rings_plain (the rule in
// extended precision, for tests and benchmarks) gives.
void build_swirl_rings();
void build_swirl_rings_plain();
// The ring of the pixel at row r, column c by the rule, in extended precision
// (160 at the centre, before the clamp to 159).
uint8_t swirl_ring_extended(int r, int c);
// Runs the six stretches; returns with ticks > 7762 and the palette black.
void swirl_scene();
// One frame at the given phase (radians): rebuilds swirl_angles, assembles the
// band in back_buffer and copies it to screen. No retrace wait, no palette.
void swirl_frame(double phase);
// After a retrace wait, shows DAC colours 0..163 as the negative (63 - c) of
// main_palette.
void show_negative_palette();
