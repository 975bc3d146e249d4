// The patch warp's views: `grid`, every 8th picture row and column as the
// patch lays it over the screen, and `border`, the four border polylines and
// their samples in picture space.
#include "scenes/middle/warp_views.h"

#include <algorithm>

#include "scenes/middle/warp.h"
#include "scenes/draw_kit.h"
#include "scenes/scene_views.h"

namespace {

int32_t wrap_add(int32_t a, int64_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(static_cast<uint64_t>(b)));
}

// The picture positions of the screen pixels on the iso-lines' lattice
// (12.20 fixed point, as the pixel loop summed them); the view's own
// scratch, filled only while a view is drawn.
int32_t source_x[kWarpWidth * kWarpHeight];
int32_t source_y[kWarpWidth * kWarpHeight];

// The lattice the iso-lines are traced over: every pixel, or every 2nd column
// and row where a pixel is under 3 canvas pixels across. A line's cost goes
// with its segments, one per lattice cell it crosses; there most segments
// would be 2 or 3 pixels long, and the coarser lattice halves their number
// while its corners are still real pixels' positions, none made up. It
// depends on the canvas size alone, so the page and `frames --view` agree.
int grid_lattice_step(const FieldMap& map) { return std::min(map.scale_x, map.scale_y) < 3.0 ? 2 : 1; }

void draw_grid(const ViewFrame& frame, ViewCanvas& canvas) {
  draw_frame(canvas, whole_canvas(canvas), frame, 70);
  const FieldMap full = field_map(whole_canvas(canvas), kWarpWidth, kWarpHeight);
  const int step = grid_lattice_step(full);
  const int width = (kWarpWidth + step - 1) / step, height = (kWarpHeight + step - 1) / step;
  // warp_view_source for every lattice pixel, a row at a time in wrapping
  // unsigned arithmetic: each column's start is 200 steps back from where
  // the frame left it, and row j is j of its steps on plus the row's own
  // correction.
  for (int n = 0; n < height; ++n) {
    const int j = n * step;
    const WarpRowState& r = warp_rows[j];
    const uint32_t back = static_cast<uint32_t>(j - kWarpHeight);
    for (int m = 0; m < width; ++m) {
      const int i = m * step;
      const uint32_t column = static_cast<uint32_t>(i);
      source_x[n * width + m] = static_cast<int32_t>(
          static_cast<uint32_t>(warp_columns.x[i]) + back * static_cast<uint32_t>(warp_columns.dx[i]) +
          static_cast<uint32_t>(r.rx) + column * static_cast<uint32_t>(r.sx));
      source_y[n * width + m] = static_cast<int32_t>(
          static_cast<uint32_t>(warp_columns.y[i]) + back * static_cast<uint32_t>(warp_columns.dy[i]) +
          static_cast<uint32_t>(r.ry) + column * static_cast<uint32_t>(r.sy));
    }
  }
  // Lattice cell (m, n) has its centre, pixel (m * step, n * step)'s centre,
  // at m + 0.5 in the map's field units (with one step, the full map itself).
  const FieldMap map = {full.x0 + 0.5 * (1 - step) * full.scale_x, full.y0 + 0.5 * (1 - step) * full.scale_y,
                        step * full.scale_x, step * full.scale_y};
  const int stroke = stroke_for(canvas);
  // Every 8th picture column and row: multiples of 2^3 picture pixels.
  draw_iso_lines(canvas, map, {source_x, width, height, 20}, 3, {255, 230, 80}, stroke);
  draw_iso_lines(canvas, map, {source_y, width, height, 20}, 3, {90, 220, 255}, stroke);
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
