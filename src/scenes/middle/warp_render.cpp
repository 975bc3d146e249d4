// The warp's per-frame patch: corners and column records in floating point;
// the pixels, in 12.20 fixed point, are drawn by the form render_warp
// chooses (warp_render_sse2.cpp, warp_render_scalar.cpp).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "driver/frame_services.h"
#include "driver/shared.h"
#include "scenes/middle/warp.h"
#include "scenes/middle/warp_constants.h"

using namespace warp;

// Aligned so a row of column records loads in whole vectors.
alignas(16) WarpColumns warp_columns;
WarpRowState warp_rows[kWarpHeight];

namespace {

// The patch's corners, each the mean of the two edge samples that meet there.
WarpPoint corner_00, corner_10, corner_11, corner_01;

WarpPoint midpoint(const WarpPoint& a, const WarpPoint& b) {
  return {static_cast<float>(0.5L * (static_cast<long double>(a.x) + b.x)),
          static_cast<float>(0.5L * (static_cast<long double>(a.y) + b.y))};
}

// round(value * 2^20 + 0.5), to nearest with ties to even.
int32_t to_fixed(long double value) {
  return static_cast<int32_t>(std::llrint(value * kFixedOne + 0.5L));
}

// The part of the patch the row state carries, for one component: the left
// edge less the corners' share, plus half a pixel so the final floor rounds.
long double row_start(float left, float c00, float c01, long double v) {
  return left - (1.0L - v) * c00 - v * c01 + 0.5L;
}

long double row_step(float left, float right, float c00, float c10, float c01, float c11,
                     long double v) {
  return ((static_cast<long double>(right) - left) -
          (1.0L - v) * (static_cast<long double>(c10) - c00) -
          v * (static_cast<long double>(c11) - c01)) *
         kInv319;
}

}  // namespace

void prepare_warp_patch() {
  corner_00 = midpoint(edge_left[kWarpHeight - 1], edge_top[0]);
  corner_10 = midpoint(edge_top[kWarpWidth - 1], edge_right[0]);
  corner_11 = midpoint(edge_right[kWarpHeight - 1], edge_bottom[0]);
  corner_01 = midpoint(edge_bottom[kWarpWidth - 1], edge_left[0]);
  for (int i = 0; i < kWarpWidth; ++i) {
    const WarpPoint& top = edge_top[i];
    const WarpPoint& bottom = edge_bottom[kWarpWidth - 1 - i];
    warp_columns.x[i] = to_fixed(top.x);
    warp_columns.y[i] = to_fixed(top.y);
    warp_columns.dx[i] = to_fixed((static_cast<long double>(bottom.x) - top.x) * kInv199);
    warp_columns.dy[i] = to_fixed((static_cast<long double>(bottom.y) - top.y) * kInv199);
  }
  long double v = 0.0L;
  for (int j = 0; j < kWarpHeight; ++j) {
    const WarpPoint& left = edge_left[kWarpHeight - 1 - j];
    const WarpPoint& right = edge_right[j];
    warp_rows[j] = {
        to_fixed(row_start(left.x, corner_00.x, corner_01.x, v)),
        to_fixed(row_start(left.y, corner_00.y, corner_01.y, v)),
        to_fixed(row_step(left.x, right.x, corner_00.x, corner_10.x, corner_01.x, corner_11.x, v)),
        to_fixed(row_step(left.y, right.y, corner_00.y, corner_10.y, corner_01.y, corner_11.y, v)),
    };
    v += kInv199;
  }
}

void render_warp() {
  prepare_warp_patch();
#if defined(__SSE2__) && defined(__x86_64__)
  render_warp_sse2();
#else
  render_warp_scalar();
#endif
}

WarpExtent measure_warp_extent() {
  prepare_warp_patch();
  int32_t xs[kWarpWidth], ys[kWarpWidth];
  WarpExtent e{INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN};
  for (int j = 0; j < kWarpHeight; ++j) {
    warp_row_positions(warp_rows[j], xs, ys);
    for (int i = 0; i < kWarpWidth; ++i) {
      e.min_x = std::min(e.min_x, xs[i]);
      e.max_x = std::max(e.max_x, xs[i]);
      e.min_y = std::min(e.min_y, ys[i]);
      e.max_y = std::max(e.max_y, ys[i]);
    }
  }
  return e;
}

namespace {

void warp_frame() {
  animate_warp_points();
  sample_warp_edges();
  render_warp();
  std::memcpy(screen, back_buffer, kFrameBytes);
  check_escape();
}

}  // namespace

void warp_scene() {
  do {
    warp_frame();
  } while (ticks.load() <= kWarpHoldEndTick);
  do {
    set_brightness(kWarpHoldEndTick + 1 - ticks.load());
    warp_frame();
  } while (ticks.load() <= kWarpFadeEndTick);
}
