// Where the warp's last frame sampled the picture, worked back from the state
// it left (for the `grid` view and its checks).
#pragma once

#include <cstdint>

struct WarpSource {
  int32_t fixed_x, fixed_y;  // 12.20 fixed point, as the pixel loop summed them
  int32_t x() const { return fixed_x >> 20; }
  int32_t y() const { return fixed_y >> 20; }
};
// The picture position screen pixel (column, row) showed in the last warp
// frame: warp_rows holds each row's state, and warp_columns has been advanced
// by all 200 rows, so each column's start is 200 steps back.
WarpSource warp_view_source(int column, int row);
