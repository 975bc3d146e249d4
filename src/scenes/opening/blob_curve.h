// The glowing curve that opens the effects: 800 soft dots on a winding
// parametric curve that changes shape and turns clockwise about (106, 96).
#pragma once

#include <cstdint>

#include "scenes/opening/blob_constants.h"

inline constexpr int kCurvePoints = 800;
inline constexpr int32_t kBlobEndTick = 1776;

struct CurvePoint {
  float x, y;
};

// Rebuilt from ticks every frame, then rotated in place.
extern CurvePoint curve_points[kCurvePoints];

// Draws frames until one ends with ticks > 1776. Needs blob_palette in the
// DAC and back_buffer all 0; leaves back_buffer all 0.
void blob_curve_scene();

// The shape of the curve at tick t, into curve_points (unrotated): in double
// precision, each float checked to be the one extended precision gives,
// falling back on build_curve_points_extended for a frame where one is in
// doubt. The extended form turns the three waves on step by step in long
// double; tests hold the double form to it.
void build_curve_points(int32_t t);
void build_curve_points_extended(int32_t t);
// Rotates all curve_points about the origin by the angle of tick t_angle
// (t_angle x the rotation rate), in double precision, each float checked
// against the extended-precision rule and taken that way when in doubt.
void rotate_points(int32_t t_angle);
// Adds blob_sprite into back_buffer with its top-left corner at (x, y),
// saturating at 63. A sprite that would cross a frame edge is dropped whole.
// Relies on back_buffer holding values 0..63 only, as the stamps leave it.
void stamp_sprite(int32_t x, int32_t y);
// Whether a sprite with its top-left corner at (x, y) lies inside the frame
// and so is stamped (corners 0..307, 0..187); the others are dropped whole.
inline bool sprite_corner_inside(int32_t x, int32_t y) {
  return x >= 0 && y >= 0 && x <= blob::kMaxCornerX && y <= blob::kMaxCornerY;
}
// Rows 1..198 of screen from back_buffer: a 4-tap average, one step darker.
// Relies on back_buffer values 0..63.
void smooth_to_screen();

// Rotates by tick t_angle, stamps the points, smooths into screen and clears
// back_buffer again.
void finish_blob_frame(int32_t t_angle);
// One whole frame: shape at tick t_shape, rotation at tick t_angle, stamped,
// smoothed into screen, back_buffer cleared again.
void draw_blob_frame(int32_t t_shape, int32_t t_angle);
