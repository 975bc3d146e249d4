// The scenes' "how it's made" views, each drawn during a whole offline show
// from the state its frame was drawn from: on a table of frames every view
// differs from the plain frame, gives the same bytes in a second show and
// after a seek, and shows the buffers and points the frame was made from.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/show_runner.h"
#include "frame/shared.h"
#include "platform/dac.h"
#include "platform/offline/offline_backend.h"
#include "scenes/polygons/capsule_mesh.h"
#include "render3d/mesh_pipeline.h"
#include "scenes/polygons/ring_mesh.h"
#include "scenes/polygons/twin_capsule_scene.h"
#include "scenes/closing/swirl_band.h"
#include "scenes/middle/lens_views.h"
#include "scenes/middle/warp_views.h"
#include "scenes/opening/blob_curve.h"
#include "scenes/polygons/poly_views.h"
#include "scenes/draw_kit.h"
#include "scenes/scene_views.h"
#include "support/fixtures.h"

namespace {

constexpr int kWidth = 400, kHeight = 300;

struct Case {
  int64_t frame;
  const char* step;
  const char* view;
};

// Two or more frames per scene, in different stretches (fades, holds,
// flashes, the swirl's negative palette, two ripple segments).
const Case kCases[] = {
    {200, "title_cards", "palette"},         {1000, "blob_curve_scene", "points"},
    {1500, "blob_curve_scene", "points"},    {1500, "blob_curve_scene", "sprite"},
    {1500, "blob_curve_scene", "palette"},   {1900, "warp_scene", "grid"},
    {2640, "warp_scene", "grid"},            {2300, "warp_scene", "border"},
    {2700, "refraction_scene", "heights"},   {3300, "refraction_scene", "heights"},
    {3300, "refraction_scene", "smoothed"},  {3580, "refraction_scene", "palette"},
    {3640, "lens_scene", "offsets"},         {4010, "lens_scene", "offsets"},
    {4400, "morphing_ring_scene", "wire"},   {5000, "morphing_ring_scene", "order"},
    {5000, "morphing_ring_scene", "normals"}, {5400, "twin_capsule_scene", "wire"},
    {5400, "twin_capsule_scene", "order"},   {6000, "twin_capsule_scene", "order"},
    {6000, "twin_capsule_scene", "normals"}, {6250, "swirl_scene", "rings"},
    {7200, "swirl_scene", "rings"},          {7230, "swirl_scene", "rings"},
    {7900, "ripple_scene", "heights"},
    {8100, "ripple_scene", "plates"},        {8800, "ripple_scene", "plates"},
    {8800, "ripple_scene", "heights"},       {9200, "end_card", "palette"},
};

uint64_t fnv(const std::vector<uint8_t>& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

struct Drawn {
  std::vector<uint8_t> rgb;
  std::vector<uint8_t> plain;  // the frame through the same kit, nothing over it
};

Drawn draw_case(const OfflineFrame& f, const SceneView& view) {
  uint8_t palette[768];
  for (int i = 0; i < 768; ++i) palette[i] = dac_to_rgb8(f.dac->colours[static_cast<size_t>(i)]);
  const ViewFrame input = {f.screen, palette, f.ticks};
  Drawn d{std::vector<uint8_t>(kWidth * kHeight * 3), std::vector<uint8_t>(kWidth * kHeight * 3)};
  ViewCanvas canvas = {d.rgb.data(), kWidth, kHeight};
  view.draw(input, canvas);
  ViewCanvas plain = {d.plain.data(), kWidth, kHeight};
  draw_frame(plain, whole_canvas(plain), input, 100);
  return d;
}

void prepare(OfflineBackend& backend) {
  backend.set_data_dirs({std::string(MOONLARK_SOURCE_DIR) + "/data"});
  backend.set_quiet(true);
}

// Canvas pixels of a field view show ramp(value) of the cell under them:
// checked at a spread of pixels against the buffer read directly.
template <class Expected>
void expect_field(const std::vector<uint8_t>& rgb, int field_width, int field_height, Expected expected,
                  const std::string& what) {
  ViewCanvas canvas = {const_cast<uint8_t*>(rgb.data()), kWidth, kHeight};
  int checked = 0;
  for (int y = 3; y < kHeight; y += 37)
    for (int x = 5; x < kWidth; x += 23) {
      const int i = field_cell(x, kWidth, field_width), j = field_cell(y, kHeight, field_height);
      const Rgb want = expected(i, j), got = pixel_at(canvas, x, y);
      EXPECT_TRUE(want == got) << what << " at canvas (" << x << ", " << y << "), cell (" << i << ", " << j << ")";
      ++checked;
    }
  EXPECT_GT(checked, 100) << what;
}

// The checks that read the scene's state: they run inside the frame, while
// the state is that frame's.
void check_state(const Case& c, const OfflineFrame& f, const Drawn& d) {
  const std::string what = std::string(c.step) + " " + c.view + " at frame " + std::to_string(c.frame);
  const std::string view = c.view;
  if (std::string(c.step) == "refraction_scene" && view == "heights")
    expect_field(d.rgb, 160, 100, [](int i, int j) { return ramp_of(buffer_s[j * 160 + i], 0, 104); }, what);
  if (view == "smoothed")
    expect_field(d.rgb, 320, 200, [](int i, int j) { return ramp_of(buffer_b[j * 320 + i], 0, 104); }, what);
  if (std::string(c.step) == "ripple_scene" && view == "heights")
    expect_field(d.rgb, 320, 200, [](int i, int j) {
      return j < 14 || j > 185 ? Rgb{0, 0, 0} : ramp_of(buffer_b[j * 320 + i], 100, 150);
    }, what);
  if (view == "rings") {
    // Ring k turns by k steps: the view's colour is the signed ramp of the
    // angle of the pixel's ring.
    expect_field(d.rgb, 320, 200, [](int i, int j) {
      if (j < 15 || j > 184) return Rgb{0, 0, 0};
      const SwirlAngle& a = swirl_angles[buffer_c[j * 320 + i]];
      return signed_of(std::atan2(a.sine, a.cosine), 3.14159265358979323846);
    }, what);
  }
  if (view == "grid") {
    // The mapping the grid is drawn from is the one the frame was sampled
    // through: every screen pixel is the picture pixel it names.
    int wrong = 0;
    for (int j = 0; j < 200; ++j)
      for (int i = 0; i < 320; ++i) {
        const WarpSource s = warp_view_source(i, j);
        wrong += scene_picture[s.y() * 320 + s.x()] != f.screen[j * 320 + i];
      }
    EXPECT_EQ(wrong, 0) << what;
  }
  if (view == "offsets") {
    int wrong = 0;
    for (int y = 15; y <= 184; ++y)
      for (int x = 0; x < 320; ++x) {
        const LensOffset o = lens_view_offset(x, y);
        wrong += scene_picture[(y + o.dy) * 320 + x + o.dx] != f.screen[y * 320 + x];
      }
    EXPECT_EQ(wrong, 0) << what;
  }
  if (view == "points") {
    // The points drawn are this tick's curve: built again from the tick,
    // they are the same floats; each stamped one has its dot.
    CurvePoint seen[kCurvePoints];
    std::memcpy(seen, curve_points, sizeof seen);
    build_curve_points(f.ticks);
    rotate_points(f.ticks);
    EXPECT_EQ(std::memcmp(seen, curve_points, sizeof seen), 0) << what;
    std::memcpy(curve_points, seen, sizeof seen);
    ViewCanvas canvas = {const_cast<uint8_t*>(d.rgb.data()), kWidth, kHeight};
    const FieldMap map = field_map(whole_canvas(canvas), 320, 200);
    int stamped = 0;
    for (const CurvePoint& p : seen) {
      if (!sprite_corner_inside(static_cast<int32_t>(std::lrint(p.x)) + 100, static_cast<int32_t>(std::lrint(p.y)) + 90))
        continue;
      ++stamped;
      const Rgb got = pixel_at(canvas, static_cast<int>(map.x(p.x + 106.5)), static_cast<int>(map.y(p.y + 96.5)));
      EXPECT_TRUE(got == (Rgb{255, 236, 120})) << what << ": no dot on point (" << p.x << ", " << p.y << ")";
    }
    EXPECT_GT(stamped, 700) << what;
  }
  if (view == "order") {
    DrawnFace drawn[kMaxDrawnFaces];
    if (std::string(c.step) == "morphing_ring_scene") {
      // The filler's order: the visible faces sorted far first by the
      // exchange sort as written.
      const int n = ring_faces_drawn(drawn);
      visible_face_list expected;
      collect_visible_faces(ring_mesh, expected);
      sort_faces_far_first_scalar(expected);
      ASSERT_EQ(n, expected.count) << what;
      for (int e = 0; e < n; ++e) EXPECT_EQ(drawn[e].face, expected.entries[e].face) << what << " place " << e;
      EXPECT_GT(n, 50) << what;
    } else {
      // The farther capsule's faces come first, every one visible.
      const int n = capsule_faces_drawn(drawn);
      const poly_mesh* far = capsule_depth_a() >= capsule_depth_b() ? &capsule_a : &capsule_b;
      ASSERT_GT(n, 0) << what;
      EXPECT_EQ(drawn[0].mesh, far) << what;
      for (int e = 0; e < n; ++e)
        EXPECT_TRUE(face_visible(drawn[e].mesh->screen_points, drawn[e].mesh->faces[drawn[e].face])) << what;
    }
  }
}

// Plays a whole show, drawing each case's view at its frame.
std::map<size_t, uint64_t> whole_show_views(bool check) {
  std::map<size_t, uint64_t> hashes;
  OfflineBackend backend;
  prepare(backend);
  backend.on_frame = [&](const OfflineFrame& f) {
    for (size_t k = 0; k < std::size(kCases); ++k) {
      const Case& c = kCases[k];
      if (c.frame != f.show_frame) continue;
      EXPECT_STREQ(f.step, c.step) << "frame " << c.frame;
      const SceneView* view = find_view(f.step, c.view);
      ASSERT_NE(view, nullptr) << c.step << " has no view " << c.view;
      const Drawn d = draw_case(f, *view);
      hashes[k] = fnv(d.rgb);
      if (!check) continue;
      EXPECT_NE(d.rgb, d.plain) << c.view << " at frame " << c.frame << " is the plain frame";
      check_state(c, f, d);
    }
  };
  EXPECT_EQ(run_show(backend), 0);
  return hashes;
}

TEST(SceneViews, EachViewShowsTheStateItsFrameWasDrawnFromAndDiffersFromThePlainFrame) {
  const std::map<size_t, uint64_t> first = whole_show_views(true);
  EXPECT_EQ(first.size(), std::size(kCases));
  // A second show draws every view to the same bytes.
  EXPECT_EQ(whole_show_views(false), first);
}

TEST(SceneViews, AViewAfterASeekIsTheViewOfTheWholeShow) {
  const std::map<size_t, uint64_t> whole = whole_show_views(false);
  // Seeks back and forth over the table: late ones first, then early.
  std::vector<size_t> order;
  for (size_t k = std::size(kCases); k-- > 0;) if (k % 2 == 1) order.push_back(k);
  for (size_t k = 0; k < std::size(kCases); ++k) if (k % 2 == 0) order.push_back(k);
  std::map<size_t, uint64_t> seen;
  size_t next = 0;
  bool due = true;
  OfflineBackend backend;
  prepare(backend);
  backend.seek_source = [&](int64_t* frame) {
    if (!due || next >= order.size()) return false;
    *frame = kCases[order[next]].frame;
    due = false;
    return true;
  };
  backend.on_frame = [&](const OfflineFrame& f) {
    if (due || next >= order.size()) return;
    const size_t k = order[next];
    if (f.show_frame != kCases[k].frame) return;
    const SceneView* view = find_view(f.step, kCases[k].view);
    ASSERT_NE(view, nullptr);
    seen[k] = fnv(draw_case(f, *view).rgb);
    ++next;
    due = true;
    // The last view is drawn: the show ends after this frame.
    if (next >= order.size()) backend.press_escape_at_frame(f.index);
  };
  run_show(backend);
  ASSERT_EQ(seen.size(), order.size());
  for (const auto& [k, hash] : seen)
    EXPECT_EQ(hash, whole.at(k)) << kCases[k].view << " at frame " << kCases[k].frame << " after a seek";
}

TEST(SceneViews, EveryScenesViewsAreFoundByItsStepAndEachHasThePalette) {
  for (size_t s = 0; s < scene_view_set_count; ++s) {
    const SceneViewSet& set = *scene_view_sets[s];
    EXPECT_EQ(views_of_step(set.step), &set);
    EXPECT_NE(find_view(set.step, "palette"), nullptr) << set.step;
    for (size_t v = 0; v < set.count; ++v) {
      EXPECT_EQ(find_view(set.step, set.views[v].name), &set.views[v]);
      EXPECT_TRUE(is_view_name(set.views[v].name));
    }
  }
  const std::pair<const char*, const char*> absent[] = {
      {"warp_scene", "points"}, {"blob_curve_scene", "grid"}, {"clear_screen", "palette"},
      {"no_such_step", "palette"}, {nullptr, "palette"}, {"warp_scene", nullptr},
  };
  for (const auto& [step, name] : absent)
    EXPECT_EQ(find_view(step, name), nullptr) << (step ? step : "null") << " / " << (name ? name : "null");
  EXPECT_FALSE(is_view_name("plain"));
}

}  // namespace
