// The plain forms of the picture-distortion routines, written the way the
// effect is defined, for tests and benchmarks. The forms behind
// picture_distortion.h must give the same bytes; the tests hold them to these.
#pragma once

// One in-place pass over rows first_row..last_row of buffer_b, pixel by pixel
// in increasing order, neighbours by linear position.
void smooth_heights_plain(int first_row, int last_row);
// The band of back_buffer from scene_picture displaced by buffer_b.
void refract_picture_plain();
