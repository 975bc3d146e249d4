// One Gouraud-shaded triangle into back_buffer: the only pixel writer of the
// polygon renderer.
#pragma once

#include <cstdint>

// A triangle corner in screen space. The colour is a palette index that
// already includes the face's colour base.
struct tri_vertex {
  int32_t x;
  int32_t y;
  int32_t colour;
};

// Fills the triangle with a colour interpolated linearly between its corners.
// Corners may come in any order and winding and may lie outside the frame: the
// rows 0..199 and columns 0..318 of back_buffer are the only bytes written
// (column 319 never is). Rows run top-inclusive, bottom-exclusive; spans run
// left-inclusive, right-exclusive, so two triangles sharing an edge own each
// pixel on it once. Integer arithmetic only: 16.16 edges, an 8.8 span colour.
void fill_gouraud_triangle(tri_vertex p0, tri_vertex p1, tri_vertex p2);
