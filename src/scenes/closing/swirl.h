// The swirl: scene_picture twisted about the centre of the screen inside an
// ellipse that fills it, the twist swinging back and forth with time, with a
// negative-palette stretch midway. The driver calls build_swirl_rings once,
// clears the screen, shows level 0 and then runs swirl_scene.
#pragma once

// Fills all 64000 bytes of buffer_c with the ring map: 0 outside the ellipse,
// 1 at its rim up to 159 at the centre.
void build_swirl_rings();
// Runs the six stretches; returns with ticks > 7762 and the palette black.
void swirl_scene();
// One frame at the given phase (radians): rebuilds swirl_angles, assembles the
// band in back_buffer and copies it to screen. No retrace wait, no palette.
void swirl_frame(double phase);
// After a retrace wait, shows DAC colours 0..163 as the negative (63 - c) of
// main_palette.
void show_negative_palette();
