// The polygon scenes run in the offline harness: overlays, fades, stretches
// and the capsules' drawing order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/io/png_writer.h"
#include "render3d/mesh_pipeline.h"
#include "scenes/polygons/capsule_mesh.h"
#include "scenes/polygons/frame_overlays.h"
#include "scenes/polygons/morphing_ring_scene.h"
#include "scenes/polygons/ring_mesh.h"
#include "scenes/polygons/twin_capsule_scene.h"
#include "support/harness.h"

namespace {

const std::vector<uint8_t> kBlankPicture(64000, 0);

// What one frame looked like, as far as these tests care.
struct FrameRecord {
  int32_t ticks;
  int level_of_white;  // DAC red of colour 63, white at full brightness
  bool column_319_clear;
  bool has_inset_frame;
  int object_pixels;   // pixels that are neither background, grid nor frame
  int stale_pixels;    // pixels of the colour planted before the scene
};

constexpr uint8_t kPlanted = 77;

std::vector<FrameRecord> run_scene(SceneHarness& h, void (*scene)(), int32_t start_tick) {
  std::vector<FrameRecord> frames;
  h.set_ticks(start_tick);
  h.on_frame = [&](const OfflineFrame& f) {
    FrameRecord r{f.ticks, f.dac->colours[63 * 3], true, true, 0, 0};
    for (int y = 0; y < 200; ++y) r.column_319_clear &= f.screen[y * 320 + 319] == 0;
    r.has_inset_frame = f.screen[139 * 320 + 229] == 35 && f.screen[190 * 320 + 310] == 35;
    for (int i = 0; i < 64000; ++i) {
      const uint8_t c = f.screen[i];
      r.object_pixels += c != 0 && c != 6 && c != 12 && c != 35;
      r.stale_pixels += c == kPlanted;
    }
    frames.push_back(r);
    // Optional pictures for looking at the scene by eye.
    if (const char* dir = std::getenv("MOONLARK_RENDER3D_PNG_DIR")) {
      if (f.ticks % 60 == 0) {
        std::string error;
        write_indexed_png(std::string(dir) + "/" + std::to_string(f.ticks) + ".png", f.screen, *f.dac,
                          &error);
      }
    }
  };
  h.run(scene);
  return frames;
}

// White (63) at fade level L, as the fade palettes round it.
int white_at(int level) {
  if (level < 0) level = 0;
  if (level > 31) level = 31;
  return (2 * 63 * (31 - level) + 31) / 62;
}

TEST(FrameOverlays, BackgroundOnlyFrame) {
  SceneHarness h(&kBlankPicture);
  std::memset(back_buffer, 0, 64000);
  grid_overlay();
  inset_view();
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      int want = 0;
      const bool in_box = x >= 229 && x <= 310 && y >= 139 && y <= 190;
      if (in_box) {
        if (x == 229 || x == 310 || y == 139 || y == 190) {
          want = 35;
        } else {
          // Every other grid line reaches the inset: frame columns 0, 20, ..
          // 100 land on inset columns 0, 5, .. 25, and rows likewise.
          const int c = x - 230, r = y - 140;
          want = (c % 5 == 0 && c <= 25 ? 6 : 0) + (r % 5 == 0 && c < 25 ? 6 : 0);
        }
      } else {
        want = (x % 10 == 0 && x <= 100 ? 6 : 0) + (y % 10 == 0 && x < 100 ? 6 : 0);
      }
      ASSERT_EQ(back_buffer[y * 320 + x], want) << "(" << x << ", " << y << ")";
    }
  }
}

TEST(FrameOverlays, GridLiftsWhatItCrossesAlongTheRamp) {
  SceneHarness h(&kBlankPicture);
  std::memset(back_buffer, 250, 64000);
  grid_overlay();
  EXPECT_EQ(back_buffer[0], static_cast<uint8_t>(250 + 12));  // wraps modulo 256
  EXPECT_EQ(back_buffer[5 * 320 + 10], 0);
  EXPECT_EQ(back_buffer[10 * 320 + 5], 0);
  EXPECT_EQ(back_buffer[10 * 320 + 100], 0);  // column 100 has no crossings
  EXPECT_EQ(back_buffer[10 * 320 + 101], 250);
}

struct SceneCase {
  const char* name;
  void (*scene)();
  int32_t entry, t_in, t_hold, t_out;
};

const SceneCase kScenes[] = {
    {"morphing ring", morphing_ring_scene, 4353, kRingFadeInEnd, kRingHoldEnd, kRingFadeOutEnd},
    {"twin capsules", twin_capsule_scene, 5273, kCapsuleFadeInEnd, kCapsuleHoldEnd,
     kCapsuleFadeOutEnd},
};

// The whole scene from its normal entry tick: one frame per tick up to the
// fade-out's end, fading in and out at the right levels, the grid, the inset
// and the objects in every lit frame, column 319 never written.
TEST(PolygonScenes, RunTheirFullTickRange) {
  for (const SceneCase& sc : kScenes) {
    SCOPED_TRACE(sc.name);
    SceneHarness h(&kBlankPicture);
    // Whatever the previous scene left in back_buffer shows in the first frame
    // only, under the dark palette.
    std::memset(back_buffer, kPlanted, 64000);
    const std::vector<FrameRecord> frames = run_scene(h, sc.scene, sc.entry);
    ASSERT_EQ(static_cast<int>(frames.size()), sc.t_out - sc.entry);
    for (size_t i = 0; i < frames.size(); ++i) {
      const FrameRecord& f = frames[i];
      ASSERT_EQ(f.ticks, sc.entry + static_cast<int32_t>(i));
      const int level = f.ticks <= sc.t_in ? sc.t_in - f.ticks : f.ticks <= sc.t_hold ? 0 : f.ticks - sc.t_hold;
      EXPECT_EQ(f.level_of_white, white_at(level)) << "tick " << f.ticks;
      if (i > 0) EXPECT_TRUE(f.column_319_clear) << "tick " << f.ticks;
      EXPECT_TRUE(f.has_inset_frame) << "tick " << f.ticks;
      EXPECT_GT(f.object_pixels, 3000) << "tick " << f.ticks;
      if (i > 0) EXPECT_EQ(f.stale_pixels, 0) << "tick " << f.ticks;
    }
    EXPECT_GT(frames[0].stale_pixels, 20000);
    EXPECT_EQ(frames.front().level_of_white, white_at(sc.t_in - sc.entry));
    // On return: all black, back_buffer clear, screen holding the last frame.
    for (uint8_t c : h.backend().dac().colours) ASSERT_EQ(c, 0);
    for (int i = 0; i < 64000; ++i) ASSERT_EQ(back_buffer[i], 0);
  }
}

// Entered after its end, a scene still draws one frame in each stretch: the
// fade-in at level 0 (clamped), the hold, the fade-out at level 31 (clamped).
TEST(PolygonScenes, EnteredLateDrawOneFramePerStretch) {
  for (const SceneCase& sc : kScenes) {
    SCOPED_TRACE(sc.name);
    SceneHarness h(&kBlankPicture);
    const int32_t late = sc.t_out + 500;
    const std::vector<FrameRecord> frames = run_scene(h, sc.scene, late);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].level_of_white, 63);
    EXPECT_EQ(frames[1].level_of_white, 63);
    EXPECT_EQ(frames[2].level_of_white, 0);
    for (const FrameRecord& f : frames) EXPECT_GT(f.object_pixels, 3000);
  }
}

// Entered between its thresholds, each stretch still ends at its own test:
// the first two when ticks has passed them, the fade-out when it reaches T_out.
TEST(PolygonScenes, EnteredDuringTheHold) {
  SceneHarness h(&kBlankPicture);
  const std::vector<FrameRecord> frames = run_scene(h, morphing_ring_scene, kRingHoldEnd - 2);
  // One fade-in frame (at level 0) at T_hold - 2, the hold at T_hold - 1 and
  // T_hold, then the fade-out from T_hold + 1 (level 1) to T_out - 1.
  ASSERT_EQ(static_cast<int>(frames.size()), kRingFadeOutEnd - (kRingHoldEnd - 2));
  EXPECT_EQ(frames[0].level_of_white, 63);
  EXPECT_EQ(frames[2].level_of_white, 63);
  EXPECT_EQ(frames[3].level_of_white, white_at(1));
  EXPECT_EQ(frames.back().level_of_white, white_at(30));
  EXPECT_EQ(frames.back().ticks, kRingFadeOutEnd - 1);
}

// Over the whole scene the visible faces are those turned toward the eye: the
// inward normals of their corners point away from it (camera +z).
TEST(MorphingRing, VisibleFacesTurnTowardTheEye) {
  build_ring_mesh();
  visible_face_list list;
  for (int32_t t = 4353; t < kRingFadeOutEnd; t += 7) {
    place_ring(t);
    collect_visible_faces(ring_mesh, list);
    EXPECT_GE(list.count, 90) << "tick " << t;
    EXPECT_LE(list.count, 270) << "tick " << t;
    int away = 0;
    for (int e = 0; e < list.count; ++e) {
      const mesh_face& f = ring_mesh.faces[list.entries[e].face];
      const float z = ring_mesh.camera_normals[f.a].z + ring_mesh.camera_normals[f.b].z +
                      ring_mesh.camera_normals[f.c].z;
      away += z > 0;
    }
    // The normals follow the plain torus, not the morphed shape, so a few
    // faces of a squared or pinched ring lean the other way.
    EXPECT_GT(away, list.count * 6 / 10) << "tick " << t;
  }
}

TEST(TwinCapsules, DepthOrder) {
  EXPECT_TRUE(capsule_a_drawn_first(200, -200));
  EXPECT_FALSE(capsule_a_drawn_first(-200, 200));
  EXPECT_TRUE(capsule_a_drawn_first(12.5f, 12.5f));  // equal: A first, B over it
}

// At t = 0 all angles are 0: A lies behind the centre, B in front, both with
// a pole end centred on the screen; B is drawn last and hides A entirely.
TEST(TwinCapsules, AtTickZeroBIsDrawnOverA) {
  SceneHarness h(&kBlankPicture);
  build_capsule_mesh();
  place_capsules(0);
  EXPECT_FLOAT_EQ(capsule_depth_a(), 200);
  EXPECT_FLOAT_EQ(capsule_depth_b(), -200);
  for (const poly_mesh* c : {&capsule_a, &capsule_b}) {
    EXPECT_EQ(c->screen_points[kCapsuleLowPole].x, 160);
    EXPECT_EQ(c->screen_points[kCapsuleLowPole].y, 100);
  }
  auto frame_of = [](auto draw) {
    std::memset(back_buffer, 0, 64000);
    draw();
    return std::vector<uint8_t>(back_buffer, back_buffer + 64000);
  };
  h.set_ticks(0);
  const std::vector<uint8_t> scene = frame_of([] { capsules_render_step(); });
  const std::vector<uint8_t> b_alone = frame_of([] { draw_mesh_unsorted(capsule_b); });
  const std::vector<uint8_t> b_under_a = frame_of([] {
    draw_mesh_unsorted(capsule_b);
    draw_mesh_unsorted(capsule_a);
  });
  EXPECT_EQ(scene, b_alone);
  EXPECT_NE(scene, b_under_a);
}

}  // namespace
