// The picture-distortion routines shared by the refraction, lens, swirl and
// ripple scenes. They work over the shared buffers (buffer_b as a height
// field, back_buffer's band, scene_picture, screen).
#pragma once

#include <cstdint>

// Entry i = floor((sqrt((1 + (i mod 128)/128) * m) - 1) * 128), m = 1 below
// 128 and 2 from 128 on.
extern const uint16_t sqrt_mantissa_table[256];
// Table-driven square root with a 7-bit mantissa; v >= 0.
float fast_sqrt(float v);
// One in-place four-neighbour pass over rows first_row..last_row of buffer_b.
void smooth_heights(int first_row, int last_row);
// Fills the band of back_buffer from scene_picture displaced by buffer_b.
void refract_picture();

// The forms smooth_heights and refract_picture choose between: _sse2 where
// the machine has SSE2, else _scalar. Each gives the bytes of its _plain form
// (picture_distortion_plain.h); the tests hold both to it.
void smooth_heights_sse2(int first_row, int last_row);
void smooth_heights_scalar(int first_row, int last_row);
void refract_picture_sse2();
void refract_picture_scalar();
// Copies the band (rows 15..184) of back_buffer to screen.
void present_band();
