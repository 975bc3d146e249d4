// The blob curve's views: `points`, the 800 points of this frame's curve as
// the stamps placed them, and `sprite`, the soft dot each stamp adds.
#include <cmath>

#include "scenes/opening/blob_constants.h"
#include "scenes/opening/blob_curve.h"
#include "scenes/opening/blob_sprite.h"
#include "scenes/draw_kit.h"
#include "scenes/scene_views.h"

namespace {

constexpr Rgb kStamped = {255, 236, 120};
constexpr Rgb kDropped = {255, 60, 60};

// curve_points still holds the frame's rotated points when the frame is
// complete; each was stamped with its corner at its rounded coordinates plus
// the offset, and a corner off the frame dropped the stamp.
void draw_points(const ViewFrame& frame, ViewCanvas& canvas) {
  draw_frame(canvas, whole_canvas(canvas), frame, 60);
  const FieldMap map = field_map(whole_canvas(canvas), 320, 200);
  const double radius = std::max(1.5, map.scale_x * 0.6);
  // A point's own place: the sprite's middle (6, 6) lies on it, so the curve's
  // centre is pixel (106, 96); +0.5 is the middle of a pixel.
  constexpr double kCentreX = blob::kOffsetX + 6 + 0.5, kCentreY = blob::kOffsetY + 6 + 0.5;
  for (int pass = 0; pass < 2; ++pass)
    for (const CurvePoint& p : curve_points) {
      const int32_t x = static_cast<int32_t>(std::lrint(p.x)) + blob::kOffsetX;
      const int32_t y = static_cast<int32_t>(std::lrint(p.y)) + blob::kOffsetY;
      const bool stamped = sprite_corner_inside(x, y);
      // The dropped ones first, so a stamped dot is never hidden under one.
      if (pass == 0 && !stamped) draw_circle(canvas, map.x(p.x + kCentreX), map.y(p.y + kCentreY), 2 * radius, kDropped);
      if (pass == 1 && stamped) draw_dot(canvas, map.x(p.x + kCentreX), map.y(p.y + kCentreY), radius, kStamped);
    }
}

void draw_sprite(const ViewFrame& frame, ViewCanvas& canvas) {
  draw_frame(canvas, whole_canvas(canvas), frame, 35);
  // Square cells, the whole stamp in six tenths of the canvas's height.
  const int cell = std::max(1, canvas.height * 6 / 10 / kSpriteSize);
  const int size = cell * kSpriteSize;
  const ViewRect rect = {(canvas.width - size) / 2, (canvas.height - size) / 2, size, size};
  draw_field(canvas, rect, kSpriteSize, kSpriteSize,
             [](int col, int row) { return ramp_of(blob_sprite.value[row][col], 0, 8); });
  const Rgb grid = {90, 90, 90};
  for (int k = 0; k <= kSpriteSize; ++k) {
    draw_line(canvas, rect.x + k * cell, rect.y, rect.x + k * cell, rect.y + size, grid, 1);
    draw_line(canvas, rect.x, rect.y + k * cell, rect.x + size, rect.y + k * cell, grid, 1);
  }
}

const SceneView kViews[] = {
    {"points", "the curve's 800 points: stamped filled, dropped ringed in red", draw_points},
    {"sprite", "the 13x13 stamp, values 0..8 in false colour", draw_sprite},
    palette_view,
};

}  // namespace

const SceneViewSet blob_curve_views = {"blob_curve_scene", "blob curve", kViews, 3};
