// The ring interference refraction: its ring field, window paths, frame and
// stretches, run in the scene harness over a picture of our own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "frame/shared.h"
#include "middle_scene_fixtures.h"
#include "scenes/middle/refraction.h"
#include "scenes/picture/picture_distortion.h"
#include "scenes/picture/picture_distortion_plain.h"
#include "support/harness.h"

namespace {

class RefractionScene : public ::testing::Test {
 protected:
  RefractionScene() : picture_(checker_gradient_picture()), harness_(&picture_) { build_ring_table(); }
  std::vector<uint8_t> picture_;
  SceneHarness harness_;
};

struct RingPoint {
  int x, y;
  uint8_t value;
};

TEST_F(RefractionScene, RingTableCheckValues) {
  const RingPoint points[] = {{160, 100, 52}, {161, 100, 51}, {170, 100, 15}, {176, 100, 0},
                              {160, 0, 39},   {0, 100, 48},   {0, 0, 52}};
  for (const RingPoint& p : points)
    EXPECT_EQ(buffer_c[p.y * 320 + p.x], p.value) << "(" << p.x << ", " << p.y << ")";
  EXPECT_LE(*std::max_element(buffer_c, buffer_c + 64000), 52);
}

// The table built once per distinct root holds the rule's level at every pixel.
TEST_F(RefractionScene, RingTableEqualsThePlainRuleEverywhere) {
  const std::vector<uint8_t> fast(buffer_c, buffer_c + 64000);
  std::fill(buffer_c, buffer_c + 64000, 0xEE);
  build_ring_table_plain();
  EXPECT_EQ(0, std::memcmp(fast.data(), buffer_c, 64000));
}

TEST(RingWindows, StayInsideTheRingFieldForAnyClock) {
  // Every clock value the scene can meet, late entry included: the offsets are
  // cosines, so a wide sweep meets every extreme.
  for (int32_t t = -100000; t <= 400000; t += 7) {
    const RingWindowOffsets w = ring_window_offsets(t);
    ASSERT_TRUE(w.ox1 >= 0 && w.ox1 <= 160 && w.oy1 >= 0 && w.oy1 <= 80) << t;
    ASSERT_TRUE(w.ox2 >= 0 && w.ox2 <= 120 && w.oy2 >= 0 && w.oy2 <= 80) << t;
  }
  const RingWindowOffsets start = ring_window_offsets(0);
  EXPECT_EQ(start.ox1, 120);  // (cos 0 + 1 + sin 0 + 1) * 40
  EXPECT_EQ(start.oy1, 80);
  EXPECT_EQ(start.ox2, 120);
  EXPECT_EQ(start.oy2, 80);
}

TEST_F(RefractionScene, WindowSumAndDoubling) {
  ring_windows = {3, 5, 100, 70};
  sum_ring_windows();
  for (int y = 0; y < 100; y += 9) {
    for (int x = 0; x < 160; x += 13) {
      const int expected = buffer_c[(y + 5) * 320 + 3 + x] + buffer_c[(y + 70) * 320 + 100 + x];
      ASSERT_EQ(buffer_s[y * 160 + x], expected) << x << ", " << y;
    }
  }
  double_pixels();
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) ASSERT_EQ(buffer_b[y * 320 + x], buffer_s[(y / 2) * 160 + x / 2]);
}

// The frame built from the plain routines, for comparison with the scene's.
std::vector<uint8_t> plain_frame_band(int32_t t) {
  ring_windows = ring_window_offsets(t);
  sum_ring_windows();
  double_pixels();
  smooth_heights_plain(14, 185);
  refract_picture_plain();
  return std::vector<uint8_t>(back_buffer + kBandOffset, back_buffer + kBandOffset + kBandBytes);
}

TEST_F(RefractionScene, FramesMatchThePlainRoutinesAndLeaveTheMarginsBlack) {
  std::memset(screen, 0, 64000);
  harness_.set_ticks(2657);
  int compared = 0;
  harness_.on_frame = [&](const OfflineFrame& frame) {
    if (frame.ticks % 23 != 0 && frame.ticks != 3584) return;
    ++compared;
    const std::vector<uint8_t> shown(frame.screen + kBandOffset, frame.screen + kBandOffset + kBandBytes);
    ASSERT_EQ(shown, plain_frame_band(frame.ticks)) << "tick " << frame.ticks;
    for (int p = 0; p < kBandOffset; ++p) ASSERT_EQ(frame.screen[p], 0);
    for (int p = kBandOffset + kBandBytes; p < 64000; ++p) ASSERT_EQ(frame.screen[p], 0);
  };
  harness_.run(refraction_scene);
  EXPECT_GT(compared, 40);
}

TEST_F(RefractionScene, FadesFromWhiteAndToBlackAtTheirTicks) {
  std::vector<std::pair<int32_t, int>> levels;
  harness_.set_ticks(2657);
  harness_.on_frame = [&](const OfflineFrame& frame) {
    levels.emplace_back(frame.ticks, brightness_level(*frame.dac));
  };
  harness_.run(refraction_scene);
  ASSERT_FALSE(levels.empty());
  for (const auto& [t, level] : levels) {
    int expected = 0;
    if (t <= 2684) expected = std::min(2684 - t, 31);
    if (t >= 3553) expected = std::max(3553 - t, -31);
    ASSERT_EQ(level, expected) << "tick " << t;
  }
  EXPECT_EQ(levels.front().second, 27);
  EXPECT_EQ(brightness_level(harness_.backend().dac()), -31);
}

// The extremes of the frame's displacements and sampled positions, read off
// the height field in buffer_b.
struct Displacements {
  int min_dx = 0, max_dx = 0, min_dy = 0, max_dy = 0;
  int32_t lowest = 64000, highest = -1;
};
Displacements displacements_in_band() {
  Displacements d;
  const uint8_t* h = buffer_b;
  for (int y = 15; y <= 184; ++y) {
    for (int x = 0; x < 320; ++x) {
      const int p = y * 320 + x;
      const int dx = h[p - 1] - h[p + 1];
      const int dy = h[p - 320] - h[p + 320];
      d.min_dx = std::min(d.min_dx, dx);
      d.max_dx = std::max(d.max_dx, dx);
      d.min_dy = std::min(d.min_dy, dy);
      d.max_dy = std::max(d.max_dy, dy);
      const int32_t sample = (y + dy) * 320 + x + dx;
      d.lowest = std::min(d.lowest, sample);
      d.highest = std::max(d.highest, sample);
    }
  }
  return d;
}

TEST_F(RefractionScene, WholeSceneDisplacementsStayInsideThePicture) {
  // Every frame of the scene, as the harness shows it.
  Displacements all;
  int64_t frames = 0;
  harness_.set_ticks(2657);
  harness_.on_frame = [&](const OfflineFrame&) {
    ++frames;
    const Displacements d = displacements_in_band();
    all.min_dx = std::min(all.min_dx, d.min_dx);
    all.max_dx = std::max(all.max_dx, d.max_dx);
    all.min_dy = std::min(all.min_dy, d.min_dy);
    all.max_dy = std::max(all.max_dy, d.max_dy);
    all.lowest = std::min(all.lowest, d.lowest);
    all.highest = std::max(all.highest, d.highest);
  };
  harness_.run(refraction_scene);
  EXPECT_EQ(frames, 3584 - 2657 + 1);
  // Within the 15-row margins above and below the band: row_offsets is only
  // indexed inside the picture, and so is the picture.
  EXPECT_GE(all.min_dy, -15);
  EXPECT_LE(all.max_dy, 15);
  EXPECT_GE(all.lowest, 0);
  EXPECT_LT(all.highest, 64000);
  // The row ends give the large horizontal offsets.
  EXPECT_GT(all.max_dx - all.min_dx, 40);
  std::printf("refraction displacements over the scene: dx %d..%d, dy %d..%d\n", all.min_dx,
              all.max_dx, all.min_dy, all.max_dy);
}

TEST_F(RefractionScene, HeightsKeepSamplesInsideThePictureAtAnyClock) {
  // A scene entered late draws at clock values far past its own range, and
  // the window paths never repeat exactly, so sweep widely.
  for (int32_t t = 0; t <= 40000; t += 17) {
    ring_windows = ring_window_offsets(t);
    sum_ring_windows();
    double_pixels();
    smooth_heights(14, 185);
    const Displacements d = displacements_in_band();
    ASSERT_GE(d.min_dy, -15) << t;
    ASSERT_LE(d.max_dy, 15) << t;
    ASSERT_GE(d.lowest, 0) << t;
    ASSERT_LT(d.highest, 64000) << t;
  }
}

struct LateEntry {
  int32_t start;
  int64_t frames;
};

TEST_F(RefractionScene, EachStretchDrawsAtLeastOneFrame) {
  const LateEntry entries[] = {{2684, 1 + 868 + 32}, {3552, 1 + 1 + 31}, {3584, 3}, {9000, 3}};
  for (const LateEntry& entry : entries) {
    harness_.set_ticks(entry.start);
    harness_.on_frame = nullptr;
    EXPECT_EQ(harness_.run(refraction_scene), entry.frames) << "entered at " << entry.start;
    EXPECT_EQ(brightness_level(harness_.backend().dac()), -31);
  }
}

}  // namespace
