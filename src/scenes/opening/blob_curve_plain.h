// The blob curve's rotation in extended precision and its stamping and
// smoothing written out plainly, one byte at a time: the reference the forms
// in blob_curve.cpp must match byte for byte, for tests and benchmarks. The
// stamping and smoothing accept any back_buffer contents.
#pragma once

#include <cstdint>

// Rotates all curve_points about the origin by angle radians, in extended
// precision.
void rotate_points_plain(long double angle);
void stamp_sprite_plain(int32_t x, int32_t y);
void smooth_to_screen_plain();
// draw_blob_frame built from the plain routines and the extended-precision
// curve.
void draw_blob_frame_plain(int32_t t_shape, int32_t t_angle);
