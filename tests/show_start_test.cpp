// Starting the show at a scene: the steps that prepare it run first, and its
// frames are the frames of a whole show at the same ticks.
#include <map>

#include <gtest/gtest.h>

#include "app/show_runner.h"
#include "driver/show_position.h"
#include "driver/timeline.h"
#include "frame/shared.h"
#include "platform/offline/offline_backend.h"
#include "scenes/opening/cards.h"
#include "support/fixtures.h"

namespace {

TEST(ShowStart, BacksUpToTheStepsThatPrepareTheScene) {
  struct Case { const char* name; const char* first_step; int32_t ticks; };
  for (Case c : {Case{"title_cards", "title_cards", 0},
                 Case{"blob_curve_scene", "upload_blob_palette", 888},
                 Case{"lens_scene", "build_lens_distances", 3585},
                 Case{"morphing_ring_scene", "morphing_ring_scene", 4353},
                 Case{"swirl_scene", "colour_255_white", 6193},
                 Case{"ripple_scene", "show_greetings_caption", 7763},
                 Case{"end_card", "end_card", 9078}}) {
    ShowStart start;
    ASSERT_TRUE(find_show_start(c.name, &start)) << c.name;
    EXPECT_STREQ(timeline[start.first_step].name, c.first_step) << c.name;
    EXPECT_EQ(start.ticks, c.ticks) << c.name;
  }
  ShowStart start;
  EXPECT_FALSE(find_show_start("clear_screen", &start));
  EXPECT_FALSE(find_show_start("no_such_scene", &start));
}

// Hashes of what a step shows (pixels and the colours they use), by tick.
std::map<int32_t, uint64_t> hash_frames(const ShowStart& start, const char* step, int32_t last_tick) {
  OfflineBackend backend;
  backend.set_data_dirs({std::string(MOONLARK_SOURCE_DIR) + "/data"});
  backend.set_quiet(true);
  std::map<int32_t, uint64_t> hashes;
  backend.on_frame = [&](const OfflineFrame& f) {
    if (std::string(f.step) != step || f.ticks > last_tick) return;
    uint64_t h = 1469598103934665603ull;
    for (int i = 0; i < 64000; ++i) h = (h ^ f.screen[i]) * 1099511628211ull;
    // Only the colours on screen count: what the viewer sees.
    bool used[256] = {};
    for (int i = 0; i < 64000; ++i) used[f.screen[i]] = true;
    for (int c = 0; c < 256; ++c)
      if (used[c])
        for (int k = 0; k < 3; ++k) h = (h ^ f.dac->colours[c * 3 + k]) * 1099511628211ull;
    hashes[f.ticks] = h;
  };
  backend.press_escape_at_frame(last_tick - start.ticks + 1);
  run_show_at(backend, start);
  return hashes;
}

TEST(ShowStart, ASceneStartedDirectlyDrawsTheFramesOfTheWholeShow) {
  ShowStart whole;
  for (const char* scene : {"warp_scene", "lens_scene", "swirl_scene", "ripple_scene"}) {
    ShowStart start;
    ASSERT_TRUE(find_show_start(scene, &start));
    int32_t last = start.ticks + 40;
    auto direct = hash_frames(start, scene, last);
    auto from_top = hash_frames(whole, scene, last);
    ASSERT_EQ(direct.size(), 41u) << scene;
    EXPECT_EQ(direct, from_top) << scene;
  }
}

// The show ends where the timeline says: a show started at the end card draws
// the card's frames and stops after kShowFrames in whole-show frames.
TEST(ShowStart, AShowFromTheEndCardStopsAfterTheShowsLastFrame) {
  ShowStart start;
  ASSERT_TRUE(find_show_start("end_card", &start));
  OfflineBackend backend;
  backend.set_data_dirs({std::string(MOONLARK_SOURCE_DIR) + "/data"});
  backend.set_quiet(true);
  EXPECT_EQ(run_show_at(backend, start), 0);
  EXPECT_EQ(backend.frames_completed(), kEndCardTicks);
  EXPECT_EQ(kShowFrames, start.ticks + backend.frames_completed());
}

}  // namespace
