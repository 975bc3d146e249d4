// The warp's pixels in scalar C++: each row's picture offsets worked out in
// vectors by the compiler, then the bytes fetched. render_warp uses it where
// the SSE2 form is missing.
#include <cstring>

#include "frame/shared.h"
#include "scenes/middle/warp.h"

namespace {

// Walks one screen row: hands the picture column and row that screen column i
// samples to emit(i, x, y), and advances warp_columns by one row. 32-bit
// additions wrap, as the fixed-point arithmetic expects; unsigned arithmetic
// says so in C++. The row correction is an induction the compiler runs several
// columns at a time.
template <typename Emit>
inline void walk_warp_row(const WarpRowState& row, Emit emit) {
  uint32_t rx = static_cast<uint32_t>(row.rx), ry = static_cast<uint32_t>(row.ry);
  const uint32_t sx = static_cast<uint32_t>(row.sx), sy = static_cast<uint32_t>(row.sy);
  WarpColumns& c = warp_columns;
  for (int i = 0; i < kWarpWidth; ++i) {
    const uint32_t x = static_cast<uint32_t>(c.x[i]), y = static_cast<uint32_t>(c.y[i]);
    emit(i, static_cast<int32_t>(x + rx) >> 20, static_cast<int32_t>(y + ry) >> 20);
    rx += sx;
    ry += sy;
    c.x[i] = static_cast<int32_t>(x + static_cast<uint32_t>(c.dx[i]));
    c.y[i] = static_cast<int32_t>(y + static_cast<uint32_t>(c.dy[i]));
  }
}

// The picture offsets of one row, worked out in vectors before any byte is
// fetched.
void warp_row_offsets(const WarpRowState& row, int32_t* __restrict offsets) {
  walk_warp_row(row, [offsets](int i, int32_t x, int32_t y) { offsets[i] = y * kScreenWidth + x; });
}

// Without a vector gather the bytes are fetched with scalar loads, four to a
// 32-bit store.
void fetch_row(const uint8_t* __restrict picture, const int32_t* __restrict offsets,
               uint8_t* __restrict out) {
  static_assert(kWarpWidth % 4 == 0);
  for (int i = 0; i < kWarpWidth; i += 4) {
    const uint8_t four[4] = {picture[offsets[i]], picture[offsets[i + 1]],
                             picture[offsets[i + 2]], picture[offsets[i + 3]]};
    std::memcpy(out + i, four, 4);
  }
}

}  // namespace

void warp_row_positions(const WarpRowState& row, int32_t* __restrict xs, int32_t* __restrict ys) {
  walk_warp_row(row, [xs, ys](int i, int32_t x, int32_t y) {
    xs[i] = x;
    ys[i] = y;
  });
}

void render_warp_scalar() {
  const uint8_t* const picture = scene_picture;
  uint8_t* const frame = back_buffer;
  alignas(16) int32_t offsets[kWarpWidth];
  for (int j = 0; j < kWarpHeight; ++j) {
    warp_row_offsets(warp_rows[j], offsets);
    fetch_row(picture, offsets, frame + row_offsets[j]);
  }
}
