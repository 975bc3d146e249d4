// The patch warp's views: `grid`, every 8th picture row and column as the
// patch lays it over the screen, and `border`, the four border polylines and
// their samples in picture space.
#include "scenes/middle/warp_views.h"

#include "scenes/middle/warp.h"
#include "scenes/draw_kit.h"
#include "scenes/scene_views.h"

namespace {

int32_t wrap_add(int32_t a, int64_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(static_cast<uint64_t>(b)));
}

// The picture positions of every screen pixel (12.20 fixed point, as the
// pixel loop summed them) for the iso-lines; the view's own scratch, filled
// only while a view is drawn.
int32_t source_x[kWarpWidth * kWarpHeight];
int32_t source_y[kWarpWidth * kWarpHeight];

void draw_grid(const ViewFrame& frame, ViewCanvas& canvas) {
  draw_frame(canvas, whole_canvas(canvas), frame, 70);
  // warp_view_source for every pixel, a row at a time in wrapping unsigned
  // arithmetic: each column's start is 200 steps back from where the frame
  // left it, and row j is j of its steps on plus the row's own correction.
  for (int j = 0; j < kWarpHeight; ++j) {
    const WarpRowState& r = warp_rows[j];
    const uint32_t back = static_cast<uint32_t>(j - kWarpHeight);
    for (int i = 0; i < kWarpWidth; ++i) {
      const uint32_t column = static_cast<uint32_t>(i);
      source_x[j * kWarpWidth + i] = static_cast<int32_t>(
          static_cast<uint32_t>(warp_columns.x[i]) + back * static_cast<uint32_t>(warp_columns.dx[i]) +
          static_cast<uint32_t>(r.rx) + column * static_cast<uint32_t>(r.sx));
      source_y[j * kWarpWidth + i] = static_cast<int32_t>(
          static_cast<uint32_t>(warp_columns.y[i]) + back * static_cast<uint32_t>(warp_columns.dy[i]) +
          static_cast<uint32_t>(r.ry) + column * static_cast<uint32_t>(r.sy));
    }
  }
  const FieldMap map = field_map(whole_canvas(canvas), kWarpWidth, kWarpHeight);
  const int stroke = stroke_for(canvas);
  // Every 8th picture column and row: multiples of 2^3 picture pixels.
  draw_iso_lines(canvas, map, {source_x, kWarpWidth, kWarpHeight, 20}, 3, {255, 230, 80}, stroke);
  draw_iso_lines(canvas, map, {source_y, kWarpWidth, kWarpHeight, 20}, 3, {90, 220, 255}, stroke);
}

void draw_polyline(ViewCanvas& canvas, const FieldMap& map, const WarpPoint* points, int count, Rgb colour,
                   int stroke) {
  for (int k = 0; k + 1 < count; ++k)
    draw_line(canvas, map.x(points[k].x), map.y(points[k].y), map.x(points[k + 1].x), map.y(points[k + 1].y),
              colour, stroke);
}

void draw_border(const ViewFrame&, ViewCanvas& canvas) {
  fill_canvas(canvas, {16, 16, 24});
  // Picture space at seven tenths of the canvas, centred, so borders that
  // swing past the picture's edges stay in sight.
  const ViewRect picture = {canvas.width * 3 / 20, canvas.height * 3 / 20, canvas.width * 7 / 10,
                            canvas.height * 7 / 10};
  const FieldMap map = field_map(picture, kWarpWidth, kWarpHeight);
  const int stroke = stroke_for(canvas);
  outline_rect(canvas, map.x(0), map.y(0), map.x(kWarpWidth), map.y(kWarpHeight), {70, 70, 80}, stroke);
  // The sampled edges, each in its own colour: these are what the patch
  // blends, 320 samples across and 200 down.
  draw_polyline(canvas, map, edge_top, kWarpWidth, {255, 200, 60}, 2 * stroke);
  draw_polyline(canvas, map, edge_right, kWarpHeight, {90, 220, 120}, 2 * stroke);
  draw_polyline(canvas, map, edge_bottom, kWarpWidth, {90, 170, 255}, 2 * stroke);
  draw_polyline(canvas, map, edge_left, kWarpHeight, {240, 100, 200}, 2 * stroke);
  // The animated points the edges are sampled from.
  draw_polyline(canvas, map, warp_points, kWarpPointCount, {200, 200, 200}, 1);
  for (const WarpPoint& p : warp_points) draw_dot(canvas, map.x(p.x), map.y(p.y), 3.0 * stroke, {255, 255, 255});
}

const SceneView kViews[] = {
    {"grid", "every 8th picture row and column as the patch maps it", draw_grid},
    {"border", "the four border curves in picture space, with their points", draw_border},
    palette_view,
};

}  // namespace

WarpSource warp_view_source(int column, int row) {
  const WarpRowState& r = warp_rows[row];
  const int32_t start_x = wrap_add(warp_columns.x[column], -int64_t{kWarpHeight} * warp_columns.dx[column]);
  const int32_t start_y = wrap_add(warp_columns.y[column], -int64_t{kWarpHeight} * warp_columns.dy[column]);
  const int32_t x = wrap_add(wrap_add(start_x, int64_t{row} * warp_columns.dx[column]),
                             int64_t{r.rx} + int64_t{column} * r.sx);
  const int32_t y = wrap_add(wrap_add(start_y, int64_t{row} * warp_columns.dy[column]),
                             int64_t{r.ry} + int64_t{column} * r.sy);
  return {x, y};
}

const SceneViewSet warp_views = {"warp_scene", "patch warp", kViews, 3};
