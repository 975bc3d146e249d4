/*
 * Draws the warp into back_buffer, sampling scene_picture where a column record, stepped down the
 * rows, and a row correction, stepped across the columns, add up.
 */
#include "scenes/middle/warp_plain.h"

#include <cstdint>

#include "frame/shared.h"
#include "scenes/middle/warp.h"

namespace {

// 32-bit addition that wraps, as the fixed-point arithmetic expects.
int32_t add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

}  // namespace

void render_warp_plain() {
  // Needed before each render: the loops leave warp_columns advanced by kWarpHeight rows.
  prepare_warp_patch();
  for (int j = 0; j < kWarpHeight; ++j) {
    WarpRowState row = warp_rows[j];
    for (int i = 0; i < kWarpWidth; ++i) {
      WarpColumns& c = warp_columns;
      // The shift floors 12.20 to a whole pixel: 1572864 (1.5) gives 1.
      const int32_t x = add(c.x[i], row.rx) >> 20;
      const int32_t y = add(c.y[i], row.ry) >> 20;
      back_buffer[j * kScreenWidth + i] = scene_picture[row_offsets[y] + x];
      row.rx = add(row.rx, row.sx);
      row.ry = add(row.ry, row.sy);
      c.x[i] = add(c.x[i], c.dx[i]);
      c.y[i] = add(c.y[i], c.dy[i]);
    }
  }
}
