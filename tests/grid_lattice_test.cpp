// The `grid` view's lattice: on a canvas where a picture pixel is under 3
// canvas pixels across, its iso-lines are traced over every 2nd pixel's real
// position and still pass through where those positions cross the levels;
// on larger canvases they are traced over every pixel, as before.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/show_runner.h"
#include "platform/dac.h"
#include "platform/offline/offline_backend.h"
#include "scenes/draw_kit.h"
#include "scenes/middle/warp_views.h"
#include "scenes/scene_views.h"

namespace {

constexpr Rgb kColumns = {255, 230, 80}, kRows = {90, 220, 255};

struct Size {
  int width, height, step;  // the lattice step the view should use
};
const Size kSizes[] = {{320, 240, 2}, {400, 300, 2}, {640, 480, 2}, {960, 720, 1}, {1280, 960, 1}};

// The grid drawn by hand over every `step`-th pixel's position, read through
// warp_view_source (the 64-bit routine, apart from the view's own sums).
std::vector<uint8_t> grid_by_hand(const ViewFrame& frame, int width, int height, int step) {
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  ViewCanvas canvas = {rgb.data(), width, height};
  draw_frame(canvas, whole_canvas(canvas), frame, 70);
  const int columns = (320 + step - 1) / step, rows = (200 + step - 1) / step;
  std::vector<int32_t> xs, ys;
  for (int n = 0; n < rows; ++n)
    for (int m = 0; m < columns; ++m) {
      const WarpSource s = warp_view_source(m * step, n * step);
      xs.push_back(s.fixed_x);
      ys.push_back(s.fixed_y);
    }
  const FieldMap full = field_map(whole_canvas(canvas), 320, 200);
  const FieldMap map = {full.x0 - 0.5 * (step - 1) * full.scale_x, full.y0 - 0.5 * (step - 1) * full.scale_y,
                        step * full.scale_x, step * full.scale_y};
  draw_iso_lines(canvas, map, {xs.data(), columns, rows, 20}, 3, kColumns, stroke_for(canvas));
  draw_iso_lines(canvas, map, {ys.data(), columns, rows, 20}, 3, kRows, stroke_for(canvas));
  return rgb;
}

// Along every 2nd pixel row, between pixels 2m and 2m + 2, where the picture
// column crosses a multiple of 8: the canvas pixel at that crossing is on a
// line (or, where it meets a pixel's edge, the neighbour it rounds to).
// Returns the crossings seen and how many of them found no line.
std::pair<int, int> column_crossings_missed(const std::vector<uint8_t>& rgb, int width, int height) {
  ViewCanvas canvas = {const_cast<uint8_t*>(rgb.data()), width, height};
  const FieldMap full = field_map(whole_canvas(canvas), 320, 200);
  int seen = 0, missed = 0;
  for (int j = 0; j < 200; j += 2)
    for (int i = 0; i + 2 < 320; i += 2) {
      const int64_t a = warp_view_source(i, j).fixed_x, b = warp_view_source(i + 2, j).fixed_x;
      for (int64_t level = std::min(a, b) >> 23; (level << 23) <= std::max(a, b); ++level) {
        const int64_t at = level << 23;
        if ((a < at) == (b < at)) continue;
        const double t = static_cast<double>(at - a) / static_cast<double>(b - a);
        // A crossing on a pixel's edge may round to either side of it.
        const double cx = full.x(i + 0.5 + 2 * t), cy = full.y(j + 0.5);
        bool on_line = false;
        for (const double ex : {-1e-9, 1e-9})
          for (const double ey : {-1e-9, 1e-9}) {
            const Rgb got = pixel_at(canvas, static_cast<int>(cx + ex), static_cast<int>(cy + ey));
            on_line = on_line || got == kColumns || got == kRows;
          }
        ++seen;
        missed += on_line ? 0 : 1;
      }
    }
  return {seen, missed};
}

// Plays to each frame (by a seek) and runs `check` on it while the warp's
// state is that frame's.
template <class Check>
void at_warp_frames(Check check) {
  const int64_t frames[] = {1900, 2640};
  size_t next = 0, done = 0;
  OfflineBackend backend;
  backend.set_data_dirs({std::string(MOONLARK_SOURCE_DIR) + "/data"});
  backend.set_quiet(true);
  backend.seek_source = [&](int64_t* frame) {
    if (next >= std::size(frames) || next > done) return false;
    *frame = frames[next++];
    return true;
  };
  backend.on_frame = [&](const OfflineFrame& f) {
    if (done >= next || f.show_frame != frames[done]) return;
    ASSERT_STREQ(f.step, "warp_scene");
    uint8_t palette[768];
    for (int i = 0; i < 768; ++i) palette[i] = dac_to_rgb8(f.dac->colours[static_cast<size_t>(i)]);
    check(ViewFrame{f.screen, palette, f.ticks}, f.show_frame);
    if (++done == std::size(frames)) backend.press_escape_at_frame(f.index);
  };
  run_show(backend);
  EXPECT_EQ(done, std::size(frames));
}

TEST(GridLattice, TheViewIsTracedOverTheLatticeItsCanvasSizeCallsFor) {
  const SceneView* grid = find_view("warp_scene", "grid");
  ASSERT_NE(grid, nullptr);
  at_warp_frames([&](const ViewFrame& frame, int64_t at) {
    for (const Size& s : kSizes) {
      std::vector<uint8_t> rgb(static_cast<size_t>(s.width) * s.height * 3);
      ViewCanvas canvas = {rgb.data(), s.width, s.height};
      grid->draw(frame, canvas);
      const std::string what = std::to_string(s.width) + "x" + std::to_string(s.height) + " at frame " +
                               std::to_string(at);
      // Byte for byte the drawing over the lattice the size asks for, and on a
      // small canvas not the one over every pixel.
      EXPECT_TRUE(rgb == grid_by_hand(frame, s.width, s.height, s.step)) << what;
      if (s.step == 2) {
        EXPECT_FALSE(rgb == grid_by_hand(frame, s.width, s.height, 1)) << what;
      }
    }
  });
}

TEST(GridLattice, OnASmallCanvasTheLinesPassThroughTheLatticePositionsCrossings) {
  const SceneView* grid = find_view("warp_scene", "grid");
  ASSERT_NE(grid, nullptr);
  at_warp_frames([&](const ViewFrame& frame, int64_t at) {
    for (const Size& s : {kSizes[1], kSizes[2]}) {
      std::vector<uint8_t> rgb(static_cast<size_t>(s.width) * s.height * 3);
      ViewCanvas canvas = {rgb.data(), s.width, s.height};
      grid->draw(frame, canvas);
      const auto [seen, missed] = column_crossings_missed(rgb, s.width, s.height);
      // About 40 columns' lines over 100 lattice rows.
      EXPECT_GT(seen, 3000) << s.width << " at frame " << at;
      EXPECT_EQ(missed, 0) << s.width << " at frame " << at << ", of " << seen;
    }
  });
}

}  // namespace
