// The driver: start-up and shutdown order, start-up failures, Escape, late
// entry, and a whole offline show.
#include <map>

#include <gtest/gtest.h>

#include "app/show_runner.h"
#include "driver/demo.h"
#include "driver/timeline.h"
#include "frame/shared.h"
#include "support/fixtures.h"
#include "support/recording_backend.h"

namespace {

// A self-contained set-up for one run: a temporary data directory holding a picture and, if asked
// for, a tiny module, with a recording backend pointed at that directory alone. The directory is
// declared first, so it is destroyed after the backend that reads from it.
struct Show {
  TempDir dir;
  RecordingBackend backend;
  // 64000 bytes is one 320 by 200 picture at a byte a pixel; tests pass another size to get a file
  // that must be refused.
  explicit Show(bool with_music = true, size_t picture_size = 64000) {
    dir.write("ember.cmp", test_picture(picture_size));
    if (with_music) dir.write("moonlark.xm", tiny_xm_module());
    backend.set_data_dirs({dir.path()});
    // The counter is a global, not a member, so a value one test stores in it outlives that test's
    // Show.
    backend.attach_clock(&ticks);
    backend.set_quiet(true);
  }
};

// The exact calls in order. Every allocation comes before the mode switch (19 is 0x13), so a
// failed one ends the program while still in text mode. Changing the order of allocations also
// shifts the numbers in the start-up failure cases below.
const std::vector<std::string> kStartup = {
    "kit_init",
    "kit_setup_menu",
    "load_file ember.cmp",
    "alloc_window 15",
    "alloc_block 64000",
    "alloc_window 15",
    "alloc_block 64000",
    "alloc_block 64000",
    "alloc_block 16000",
    "set_video_mode 19",
    "load_module moonlark.xm",
    "start_module",
    "install_timer_callback 17045",
};

// The timer callback goes first, before any buffer is freed, and each block goes before the window
// onto it.
const std::vector<std::string> kShutdown = {
    "remove_timer_callback",
    "free_block scene_data",
    "free_window scene_data_window",
    "free_block back_buffer",
    "free_window back_buffer_window",
    "free_block buffer_b",
    "free_block buffer_c",
    "free_block buffer_s",
    "stop_music",
    "free_module",
    "exit_program 0",
};

// The frame during which Escape is seen still completes, hence one frame and not none. The call
// list must be start-up followed directly by shutdown, so a scene that made a recorded call of its
// own in between would fail here.
TEST(Driver, EscapeHeldAtTheFirstFrameEndsAtOnceThroughShutdown) {
  Show show;
  show.backend.press_escape_at_frame(0);
  EXPECT_EQ(run_show(show.backend), 0);
  EXPECT_EQ(show.backend.frames_completed(), 1);
  std::vector<std::string> expected = kStartup;
  expected.insert(expected.end(), kShutdown.begin(), kShutdown.end());
  EXPECT_EQ(show.backend.calls, expected);
  EXPECT_FALSE(show.backend.music_playing());
  EXPECT_FALSE(show.backend.timer_installed());
  EXPECT_EQ(show.backend.live_blocks(), 0u);
  EXPECT_EQ(show.backend.live_windows(), 0u);
  EXPECT_EQ(show.backend.video_mode(), 3) << "the platform restores the text mode";
}

TEST(Driver, WithoutAModuleTheShowRunsAndSkipsFreeModule) {
  // A module that cannot be loaded (the built-in copy is not used then: the
  // data directory's file is the one asked for).
  Show show(/*with_music=*/false);
  show.dir.write("moonlark.xm", {'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'd'});
  show.backend.press_escape_at_frame(3);
  EXPECT_EQ(run_show(show.backend), 0);
  std::vector<std::string> expected = kShutdown;
  // The entry has to be in kShutdown, since erasing the end iterator is undefined. stop_music
  // stays expected even though no module was loaded.
  expected.erase(std::find(expected.begin(), expected.end(), "free_module"));
  // Only as many calls as shutdown makes are compared, counted back from the end, so differences
  // during start-up don't matter here.
  std::vector<std::string> tail(show.backend.calls.end() - expected.size(), show.backend.calls.end());
  EXPECT_EQ(tail, expected);
}

TEST(Driver, StartupFailuresPrintTheirTextAndExitWithOne) {
  struct Case {
    const char* what;
    // Counted from 0 in the order start-up allocates; -1 means that kind of allocation doesn't
    // fail.
    int fail_block, fail_window;
    const char* text;
  };
  const Case cases[] = {
      {"scene data window", -1, 0, "Not enough selectors!"},
      {"back buffer", 0, -1, "Not enough memory!"},
      {"back buffer window", -1, 1, "Not enough selectors!"},
      {"buffer_b", 1, -1, "Not enough memory!"},
      {"buffer_c", 2, -1, "Not enough memory!"},
      {"buffer_s", 3, -1, "Not enough memory!"},
  };
  for (const Case& c : cases) {
    Show fresh;
    // For example, buffer_b is case 1 and so the backend's block 2, after the file's block 0 and
    // the back buffer's block 1.
    if (c.fail_block >= 0) fresh.backend.fail_block_allocation(c.fail_block + 1);  // +1: the file's own block
    if (c.fail_window >= 0) fresh.backend.fail_window_allocation(c.fail_window);
    testing::internal::CaptureStderr();
    EXPECT_EQ(run_show(fresh.backend), 1) << c.what;
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(fresh.backend.fatal_text, c.text) << c.what;
    EXPECT_EQ(err, "moonlark: " + std::string(c.text) + "\n") << c.what;
    EXPECT_EQ(fresh.backend.video_mode(), 3) << c.what;
    EXPECT_EQ(std::count(fresh.backend.calls.begin(), fresh.backend.calls.end(), "set_video_mode 19"), 0);
  }
}

TEST(Driver, SceneDataThatCannotServeAsAPictureIsRefused) {
  {
    // One byte short of a full picture; the message must name both the file and the size found.
    Show show(true, 63999);
    testing::internal::CaptureStderr();
    EXPECT_EQ(run_show(show.backend), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("ember.cmp"), std::string::npos) << err;
    EXPECT_NE(err.find("63999"), std::string::npos) << err;
  }
  {
    TempDir empty;
    RecordingBackend backend;
    backend.set_data_dirs({empty.path()});
    // No data file anywhere (the embedded copy is looked up by the real
    // program; here it may or may not exist, so name a file that never does).
    testing::internal::CaptureStderr();
    // Called directly, the fatal exit arrives as an exception, whereas run_show hands back an exit
    // status.
    EXPECT_THROW(backend.load_file("no-such-file.cmp"), ProgramExit);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("no-such-file.cmp"), std::string::npos) << err;
  }
}

TEST(Driver, AStepEnteredAfterItsEndTickDrawsOneFrame) {
  for (size_t i = 0; i < timeline_length; ++i) {
    Show show;
    show.backend.set_data_dirs({show.dir.path()});
    // The steps reach the platform through this global, so it is set before anything is loaded or
    // allocated. The lines up to the timer do by hand what run_show would, so that a single step
    // can be run alone.
    set_backend(&show.backend);
    load_scene_data();
    allocate_buffers();
    set_video_mode(0x13);
    screen = vga_memory();
    show.backend.install_timer_callback(tick_callback, kTickPeriodClocks);
    ticks.store(20000);  // past every scene's end
    int64_t before = show.backend.frames_completed();
    // end_card draws nothing here, so its count is 0 and only the upper bound applies to it.
    if (std::string(timeline[i].name) != "end_card") timeline[i].run();
    int64_t drawn = show.backend.frames_completed() - before;
    // One pass through each of the step's loops (title_cards has nine); a
    // stretch that tested its end at the top, or not at all, would draw none
    // or run on.
    EXPECT_LE(drawn, 40) << timeline[i].name;
    // Only steps with _scene in their name must draw; title_cards is held to the upper bound
    // alone.
    if (std::string(timeline[i].name).find("_scene") != std::string::npos)
      EXPECT_GE(drawn, 1) << timeline[i].name;
    // Buffers are released while the backend is still set, and the pointer is cleared before Show
    // is destroyed, so it never dangles.
    release_shared_buffers();
    set_backend(nullptr);
  }
}

TEST(Driver, AWholeOfflineShowKeepsEveryBoundary) {
  Show show;
  std::map<std::string, int32_t> first_tick;
  std::vector<std::string> order;
  int64_t last_frame = -1;
  show.backend.on_frame = [&](const OfflineFrame& f) {
    std::string step = f.step;
    // A name is added whenever the step changes, so a step that came back later would be listed
    // twice and fail the order check. Its first tick is kept from the first visit only.
    if (order.empty() || order.back() != step) {
      order.push_back(step);
      if (!first_tick.count(step)) first_tick[step] = f.ticks;
    }
    last_frame = f.index;
  };
  EXPECT_EQ(run_show(show.backend), 0);
  const std::vector<std::pair<std::string, int32_t>> expected = {
      {"title_cards", 0},          {"blob_curve_scene", 888},    {"warp_scene", 1777},
      {"refraction_scene", 2657},  {"lens_scene", 3585},         {"morphing_ring_scene", 4353},
      {"twin_capsule_scene", 5273}, {"swirl_scene", 6193},       {"ripple_scene", 7763},
      {"end_card", 0},
  };
  std::vector<std::string> expected_order;
  for (const auto& [step, tick] : expected) {
    expected_order.push_back(step);
    // Looking up a step that never ran inserts 0, which would match title_cards and end_card; the
    // order check below is what catches a missing one.
    EXPECT_EQ(first_tick[step], tick) << step;
  }
  EXPECT_EQ(order, expected_order);
  // Pins the show's length to the frame: one frame more or fewer in any step fails.
  EXPECT_EQ(last_frame, 9077 + 369);
  // The show must end faded out: the first 32 colours black in all three components, and the music
  // silent.
  for (int i = 0; i < 32; ++i)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(show.backend.dac().colours[i * 3 + c], 0);
  EXPECT_EQ(show.backend.music_volume(), 0);
  EXPECT_EQ(show.backend.calls.back(), "exit_program 0");
}

}  // namespace
