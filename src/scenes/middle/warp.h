// The rubber-sheet warp: scene_picture shown through a Coons patch whose four
// border polylines bend and wobble with ticks. The screen is the patch's unit
// square; every screen pixel shows the picture pixel at its patch point.
#pragma once

#include <cstdint>

inline constexpr int32_t kWarpHoldEndTick = 2624;
inline constexpr int32_t kWarpFadeEndTick = 2656;

inline constexpr int kWarpPointCount = 11;
inline constexpr int kWarpWidth = 320;
inline constexpr int kWarpHeight = 200;

struct WarpPoint {
  float x, y;
};

// The closed border, walked clockwise from the top-left corner back to it:
// top = 0..3, right = 3..5, bottom = 5..8, left = 8..10. Picture coordinates.
extern WarpPoint warp_points[kWarpPointCount];

// Evenly spaced samples of the four borders, rebuilt every frame. Top runs
// left to right, right top to bottom, bottom right to left, left bottom to top.
extern WarpPoint edge_top[kWarpWidth];
extern WarpPoint edge_right[kWarpHeight];
extern WarpPoint edge_bottom[kWarpWidth];
extern WarpPoint edge_left[kWarpHeight];

// 12.20 fixed point: each column's picture position (x, y) and its step per
// screen row (dx, dy). Column i's record is the i-th entry of each array; the
// fields are kept in arrays of their own so a row of columns moves in vectors.
struct WarpColumns {
  int32_t x[kWarpWidth], y[kWarpWidth], dx[kWarpWidth], dy[kWarpWidth];
};
extern WarpColumns warp_columns;

// 12.20 fixed point: a row's position correction and its step per column.
struct WarpRowState {
  int32_t rx, ry, sx, sy;
};

// Draws until ticks passes 2624, fades to black until it passes 2656. Shows
// main_palette through set_brightness; writes back_buffer and screen whole.
void warp_scene();

// Moves the animated border points to where they are at the current ticks.
void animate_warp_points();
// n evenly spaced samples (n >= 1) of the polyline through points[0..count-1]
// (count >= 2), in extended-precision arithmetic rounded toward zero.
// sample_polyline is what frames call: where the unit has the rounding mode
// (x87) it runs the rule in it and gives the caller's mode back; elsewhere it
// takes sample_polyline_doubles, which finds the same floats in doubles and
// leaves a sample it cannot vouch for to the emulated arithmetic (the caller's
// mode must be to nearest). sample_polyline_emulated, for tests, runs the rule
// from round-to-nearest steps on any platform.
void sample_polyline(const WarpPoint* points, int count, int n, WarpPoint* out);
void sample_polyline_doubles(const WarpPoint* points, int count, int n, WarpPoint* out);
void sample_polyline_emulated(const WarpPoint* points, int count, int n, WarpPoint* out);
// The four sample_polyline calls that rebuild the edge arrays.
void sample_warp_edges();
// Fills back_buffer from scene_picture through the patch of the current edges:
// prepare_warp_patch, then the pixels by render_warp_avx2 where the processor
// has AVX2, else by render_warp_sse2 on x86-64, else by render_warp_scalar.
// All draw from warp_rows and warp_columns (advancing the columns) and give
// render_warp_plain's bytes.
void render_warp();
void render_warp_sse2();
void render_warp_scalar();
// The AVX2 form is built on x86-64 with GCC or Clang, except for 64-bit
// Windows, where GCC does not align the stack to the 32 bytes a spilled AVX
// register needs. Call it only where warp_has_avx2() says so.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#define MOONLARK_WARP_AVX2 1
void render_warp_avx2();
#else
#define MOONLARK_WARP_AVX2 0
#endif
// Whether this processor runs render_warp_avx2 (false where it is not built).
bool warp_has_avx2();

// The pieces render_warp is built from, shared with its plain reference form
// and with the checks of where the warp samples the picture.
//
// The row state of each screen row, in 12.20 fixed point.
extern WarpRowState warp_rows[kWarpHeight];
// Works out the corners, fills warp_columns and warp_rows for the current
// edges. The row parameter v starts at 0 and grows by the single-precision
// 1/199 after each row, summed in extended precision. prepare_warp_patch is
// what frames call: prepare_warp_patch_extended, the rule in long double,
// where that is the x87 unit's hardware; elsewhere prepare_warp_patch_doubles,
// the same integers from doubles, each checked to be the extended form's
// (and taken that way when in doubt).
void prepare_warp_patch();
void prepare_warp_patch_extended();
void prepare_warp_patch_doubles();
// Picture column and row sampled by each screen column of one row, from the
// row's state and warp_columns, which it then advances by one row.
void warp_row_positions(const WarpRowState& row, int32_t* __restrict xs, int32_t* __restrict ys);

// The smallest and largest picture column and row one frame samples, for the
// current edges, walked exactly as render_warp walks them.
struct WarpExtent {
  int32_t min_x, max_x, min_y, max_y;
};
WarpExtent measure_warp_extent();
