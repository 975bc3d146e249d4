// Where the lens's last frame read the picture, from the state it left (for
// the `offsets` view and its checks).
#pragma once

struct LensOffset {
  int dx, dy;  // picture pixel minus screen pixel
};
// The offset of band pixel (x, y): its distance byte in buffer_c picks this
// frame's lens_scales entry, and the scaled position from the centre is
// rounded to nearest, ties to even, as the band was drawn.
LensOffset lens_view_offset(int x, int y);
