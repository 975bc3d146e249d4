// The blob curve's stamping and smoothing written out plainly, one byte at a
// time. They are the reference the faster forms in blob_curve.cpp must match
// byte for byte, and accept any back_buffer contents.
#pragma once

#include <cstdint>

void stamp_sprite_plain(int32_t x, int32_t y);
void smooth_to_screen_plain();
// draw_blob_frame built from the plain routines.
void draw_blob_frame_plain(int32_t t_shape, int32_t t_angle);
