// The warp's per-frame patch: corners and column records in floating point;
// the pixels, in 12.20 fixed point, are drawn by the form render_warp
// chooses (warp_render_avx2.cpp, warp_render_sse2.cpp, warp_render_scalar.cpp).
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "frame/frame_services.h"
#include "frame/shared.h"
#include "scenes/middle/warp.h"
#include "scenes/middle/warp_constants.h"
#include "scenes/twofold.h"

using namespace warp;

// Aligned so a row of column records loads in whole AVX2 vectors.
alignas(32) WarpColumns warp_columns;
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

void prepare_warp_patch_extended() {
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

namespace {

// --- the patch in doubles -------------------------------------------------------------
//
// Where long double is emulated in software (WebAssembly), the same integers
// come from doubles. Each expression is a handful of sums and products of
// floats; each rounding, at most ten of them, is at most 2^-53 of a value no
// larger than the sum of the terms' sizes (scaled by 2^20, plus 1), and the
// extended form's at most 2^-64 of it. When no value within 2^-46 of that sum
// (a margin of more than 10 over both) of the double result is halfway
// between two integers, both round to the same integer; otherwise the value
// is taken in extended precision after all.

// to_fixed of the value e, whose terms add up to `size` in magnitude.
template <typename Extended>
int32_t fixed_from(double e, double size, Extended extended) {
  constexpr double kOne = 1048576.0;  // 2^20, exact scaling
  const double v = e * kOne + 0.5;
  const double error = 0x1p-46 * (size * kOne + 1.0);
  const double r = std::nearbyint(v);
  if (std::fabs(v - r) < 0.5 - error) return static_cast<int32_t>(static_cast<int64_t>(r));
  return to_fixed(extended());
}

// The corner as the mean of two floats: exact in a double when their sum is.
float mean(float a, float b) {
  const twofold::Twofold sum = twofold::two_sum(a, b);
  if (sum.lo == 0) return static_cast<float>(0.5 * sum.hi);
  return static_cast<float>(0.5L * (static_cast<long double>(a) + b));
}

}  // namespace

void prepare_warp_patch_doubles() {
  const auto corner = [](const WarpPoint& a, const WarpPoint& b) {
    return WarpPoint{mean(a.x, b.x), mean(a.y, b.y)};
  };
  corner_00 = corner(edge_left[kWarpHeight - 1], edge_top[0]);
  corner_10 = corner(edge_top[kWarpWidth - 1], edge_right[0]);
  corner_11 = corner(edge_right[kWarpHeight - 1], edge_bottom[0]);
  corner_01 = corner(edge_bottom[kWarpWidth - 1], edge_left[0]);
  const double inv199 = kInv199, inv319 = kInv319;
  for (int i = 0; i < kWarpWidth; ++i) {
    const WarpPoint& top = edge_top[i];
    const WarpPoint& bottom = edge_bottom[kWarpWidth - 1 - i];
    // t 2^20 + 0.5 is exact in a double whenever its sum is (it then often
    // lies halfway, for a t with few fraction bits): rounded like llrint.
    const auto column = [](float t) {
      const twofold::Twofold v = twofold::two_sum(static_cast<double>(t) * 1048576.0, 0.5);
      if (v.lo == 0) return static_cast<int32_t>(static_cast<int64_t>(std::nearbyint(v.hi)));
      return fixed_from(t, std::fabs(t), [t] { return static_cast<long double>(t); });
    };
    const auto column_step = [inv199](float b, float t) {
      return fixed_from((static_cast<double>(b) - t) * inv199, std::fabs(b) + std::fabs(t),
                        [b, t] { return (static_cast<long double>(b) - t) * kInv199; });
    };
    warp_columns.x[i] = column(top.x);
    warp_columns.y[i] = column(top.y);
    warp_columns.dx[i] = column_step(bottom.x, top.x);
    warp_columns.dy[i] = column_step(bottom.y, top.y);
  }
  for (int j = 0; j < kWarpHeight; ++j) {
    const WarpPoint& left = edge_left[kWarpHeight - 1 - j];
    const WarpPoint& right = edge_right[j];
    // v = j / 199 as the rule sums it: j single-precision steps, exact in a
    // double (at most 32 bits), as 1 - v is.
    const double v = j * inv199;
    const long double v_extended = v;
    const auto start = [&](float l, float c00, float c01) {
      const double e = (static_cast<double>(l) - (1.0 - v) * c00 - v * c01) + 0.5;
      return fixed_from(e, std::fabs(l) + std::fabs(c00) + std::fabs(c01) + 0.5,
                        [&] { return row_start(l, c00, c01, v_extended); });
    };
    const auto step = [&](float l, float r, float c00, float c10, float c01, float c11) {
      const double across = (static_cast<double>(r) - l) - (1.0 - v) * (static_cast<double>(c10) - c00) -
                            v * (static_cast<double>(c11) - c01);
      const double size = std::fabs(l) + std::fabs(r) + std::fabs(c00) + std::fabs(c10) +
                          std::fabs(c01) + std::fabs(c11);
      return fixed_from(across * inv319, size,
                        [&] { return row_step(l, r, c00, c10, c01, c11, v_extended); });
    };
    warp_rows[j] = {
        start(left.x, corner_00.x, corner_01.x),
        start(left.y, corner_00.y, corner_01.y),
        step(left.x, right.x, corner_00.x, corner_10.x, corner_01.x, corner_11.x),
        step(left.y, right.y, corner_00.y, corner_10.y, corner_01.y, corner_11.y),
    };
  }
}

void prepare_warp_patch() {
#if LDBL_MANT_DIG == 64
  // x87 extended precision is hardware: the rule runs as it stands.
  prepare_warp_patch_extended();
#else
  prepare_warp_patch_doubles();
#endif
}

bool warp_has_avx2() {
#if MOONLARK_WARP_AVX2
  // Asked once: the answer cannot change while the program runs.
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
#else
  return false;
#endif
}

void render_warp() {
  prepare_warp_patch();
#if MOONLARK_WARP_AVX2
  if (warp_has_avx2()) {
    render_warp_avx2();
    return;
  }
#endif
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
