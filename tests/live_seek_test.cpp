// Seeking in the live window: after a seek the frame presented is the frame
// a whole show draws there (pixels and DAC), paused or playing; a paused
// picture holds; the music follows seeks and pauses. Runs on SDL's dummy
// video driver, or on the display in DISPLAY (tests/scripts/live_seek.sh
// runs it under Xvfb with the dummy audio driver).
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "app/show_runner.h"
#include "driver/show_position.h"
#include "driver/timeline.h"
#include "frame/shared.h"
#include "platform/live/live_backend.h"
#include "platform/offline/offline_backend.h"
#include "support/fixtures.h"

namespace {

uint64_t print_of(const uint8_t* pixels, const uint8_t* dac) {
  uint64_t h = 1469598103934665603ull;
  for (int i = 0; i < 64000; ++i) h = (h ^ pixels[i]) * 1099511628211ull;
  for (int i = 0; i < 768; ++i) h = (h ^ dac[i]) * 1099511628211ull;
  return h;
}

struct Reference {
  std::vector<uint64_t> prints;
  std::vector<uint8_t> volumes;
};

const Reference& whole_show() {
  static Reference ref = [] {
    Reference r;
    OfflineBackend backend;
    backend.set_data_dirs({std::string(MOONLARK_SOURCE_DIR) + "/data"});
    backend.attach_clock(&ticks);
    backend.set_quiet(true);
    backend.on_frame = [&](const OfflineFrame& f) {
      r.prints.push_back(print_of(f.screen, f.dac->colours.data()));
      r.volumes.push_back(f.volume);
    };
    run_show(backend);
    return r;
  }();
  return ref;
}

// The window whose demo thread is slow to reach the show's first frame, as
// on a loaded machine: its first timeline step begins 100 ms after the music
// has started.
class SlowToStartBackend : public LiveBackend {
 public:
  using LiveBackend::LiveBackend;
  void note_step(const char* step_name) override {
    if (first_step_) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    first_step_ = false;
    LiveBackend::note_step(step_name);
  }

 private:
  bool first_step_ = true;
};

class LiveSeek : public testing::Test {
 protected:
  void open(bool sound, bool paused = true, bool slow_to_start = false) {
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
    options.sound = sound;
    options.paused = paused;
    auto make = [&]() -> std::unique_ptr<LiveBackend> {
      if (slow_to_start) return std::make_unique<SlowToStartBackend>(options);
      return std::make_unique<LiveBackend>(options);
    };
    backend = make();
    std::string error;
    // A loaded machine's X server can refuse a connection for a moment.
    bool opened = false;
    for (int attempt = 0; attempt < 5 && !opened; ++attempt) {
      if (attempt > 0) {
        backend = make();
        SDL_Delay(200);
      }
      opened = backend->open(&error);
    }
    ASSERT_TRUE(opened) << error;
    backend->set_data_dirs({std::string(MOONLARK_SOURCE_DIR) + "/data"});
  }
  int play() {
    return backend->run([&] { return run_show(*backend); });
  }
  LiveOptions options;
  std::unique_ptr<LiveBackend> backend;
};

std::vector<int64_t> seek_targets() {
  std::vector<int64_t> targets;
  for (size_t c = 0; c < show_chapter_count; ++c)
    for (int64_t d = -1; d <= 1; ++d)
      for (int64_t edge : {show_chapters[c].first_frame, show_chapters[c].last_frame})
        if (edge + d >= 0 && edge + d < kShowFrames) targets.push_back(edge + d);
  std::mt19937 random(1505);
  std::uniform_int_distribution<int64_t> frame(0, kShowFrames - 1);
  for (int i = 0; i < 200; ++i) targets.push_back(frame(random));
  return targets;
}

TEST_F(LiveSeek, PausedSeeksAndStepsPresentTheWholeShowsFrames) {
  const Reference& ref = whole_show();
  ASSERT_EQ(ref.prints.size(), static_cast<size_t>(kShowFrames));
  open(false);
  std::vector<int64_t> targets = seek_targets();
  // Then a few frame steps back and forward from the last target.
  size_t seeks = targets.size();
  for (int step : {1, 1, -1, -1, -1, 1}) targets.push_back(targets.back() + step);
  size_t next = 0;
  std::string mismatches;
  backend->on_present = [&](const FrameImage& frame, int64_t position) {
    if (next > 0 && position != targets[next - 1]) return;  // on its way
    if (next > 0 && print_of(frame.pixels, frame.dac) != ref.prints[position])
      mismatches += " " + std::to_string(position);
    if (next == targets.size()) {
      backend->request_seek(kShowFrames - 1);  // nothing more to compare
      backend->set_paused(false);
      return;
    }
    backend->request_seek(targets[next], next >= seeks);
    ++next;
  };
  EXPECT_EQ(play(), 0);
  EXPECT_EQ(next, targets.size());
  EXPECT_EQ(mismatches, "");
  LiveViewer::Figures f = backend->viewer_figures();
  EXPECT_GE(f.seeks, static_cast<int>(seeks) - 1);
  std::printf("live seeks: %d, longest %.1f ms; steps: %d, longest %.1f ms\n", f.seeks, f.longest_seek_ms, f.steps,
              f.longest_step_ms);
}

// Paused on a frame, a seek to that same frame (a click on the timeline
// where the show already is, a seek of 0 s) shows that frame again, not the
// next one: only a seek to the next frame is drawn by letting ticks move on.
// Then a seek to the next frame, which takes that way, shows the next one.
TEST_F(LiveSeek, APausedSeekToTheFrameOnScreenShowsThatFrame) {
  const Reference& ref = whole_show();
  ASSERT_EQ(ref.prints.size(), static_cast<size_t>(kShowFrames));
  open(false);
  const std::vector<int64_t> frames = {100, 2000, show_chapters[3].first_frame, 6500, 9000};
  struct Seek {
    int64_t frame;
    bool from_afar;  // frames on the way may be shown first; otherwise the next one shown is the target
  };
  std::vector<Seek> plan;
  for (int64_t f : frames) {
    plan.push_back({f, true});        // arrive
    plan.push_back({f, false});       // the same frame again
    plan.push_back({f + 1, false});   // then the next one
  }
  size_t next = 0;
  int64_t waiting = -1;  // the seek last sent
  bool done = false;
  std::string wrong;
  backend->on_present = [&](const FrameImage& frame, int64_t position) {
    if (done) return;
    if (waiting >= 0) {
      const Seek& s = plan[static_cast<size_t>(waiting)];
      if (s.from_afar && position != s.frame) return;  // on its way
      if (position != s.frame || print_of(frame.pixels, frame.dac) != ref.prints[position])
        wrong += " " + std::to_string(s.frame) + "->" + std::to_string(position);
    }
    if (next < plan.size()) {
      backend->request_seek(plan[next].frame);
      waiting = static_cast<int64_t>(next++);
      return;
    }
    done = true;
    backend->request_seek(kShowFrames - 1);  // nothing more to compare
    backend->set_paused(false);
  };
  EXPECT_EQ(play(), 0);
  EXPECT_TRUE(done);
  EXPECT_EQ(wrong, "") << "seeks that showed another frame (asked->shown)";
}

TEST_F(LiveSeek, APausedPictureHoldsAndResumingGoesOnFromIt) {
  open(false);
  int64_t first = -1, after_resume = -1;
  uint64_t drawn_while_paused = 0;
  bool backwards = false;
  int64_t last = -1;
  std::chrono::steady_clock::time_point resumed;
  double ticks_since_resume = 0;
  backend->on_present = [&](const FrameImage&, int64_t position) {
    if (position < last) backwards = true;
    last = position;
    if (first < 0) {
      first = position;
      // Paused on the first frame: for half a second nothing new is drawn.
      drawn_while_paused = backend->frames_drawn();
      SDL_Delay(500);
      drawn_while_paused = backend->frames_drawn() - drawn_while_paused;
      resumed = std::chrono::steady_clock::now();
      backend->set_paused(false);
    } else if (after_resume < 0 && position != first) {
      after_resume = position;
      ticks_since_resume =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - resumed).count() * kTicksPerSecond;
      backend->request_seek(kShowFrames - 1);
    }
  };
  EXPECT_EQ(play(), 0);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(drawn_while_paused, 0u);
  // The first new frame after resuming is the next tick or the one the
  // clock has reached since, never a jump past the time that went by.
  EXPECT_GE(after_resume, 1);
  EXPECT_LE(after_resume, first + 1 + static_cast<int64_t>(ticks_since_resume)) << ticks_since_resume;
  EXPECT_FALSE(backwards);
}

TEST_F(LiveSeek, AShowStartedPausedIsSilentUntilResumed) {
  open(true, true, true);
  int64_t rendered_while_paused = -1, rendered_after = -1, first = -1;
  int frames_since_resume = 0;
  backend->on_present = [&](const FrameImage&, int64_t position) {
    if (first < 0) {
      first = position;
      SDL_Delay(300);  // paused on the first frame
      rendered_while_paused = backend->music_frames_rendered();
      backend->set_paused(false);
    } else if (++frames_since_resume == 35) {
      rendered_after = backend->music_frames_rendered();
      backend->request_seek(kShowFrames - 1);
    }
  };
  EXPECT_EQ(play(), 0);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(rendered_while_paused, 0) << "sound was played before the viewer resumed";
  EXPECT_GT(rendered_after, 0) << "the music plays once resumed";
}

TEST_F(LiveSeek, MusicFollowsSeeksAndPausesAndTheEndCardsVolume) {
  const Reference& ref = whole_show();
  open(true, false);
  std::mt19937 random(77);
  std::uniform_int_distribution<int64_t> frame(0, kShowFrames - 400);
  int seeks = 0, pauses = 0;
  int64_t awaited = -1;
  bool held = false;  // a seek into the fade, held paused to read the volume
  int frames_since = 0;
  std::string volume_mismatches, music_mismatches;
  backend->on_present = [&](const FrameImage&, int64_t position) {
    if (awaited >= 0) {
      // Playing, the target may be followed by the next frame before it is
      // taken for the screen.
      if (position < awaited || position > awaited + 8) return;
      if (held) {
        if (position != awaited) return;
        if (backend->music_volume() != ref.volumes[position]) volume_mismatches += " " + std::to_string(position);
        // The music was moved to the frame shown.
        if (backend->music_seek_frame() != position) music_mismatches += " " + std::to_string(position);
        held = false;
        backend->set_paused(false);
      }
      awaited = -1;
    }
    if (++frames_since < 5) return;  // let it play a little
    frames_since = 0;
    if (seeks == 50) {
      backend->request_seek(kShowFrames - 1);
      ++seeks;
      return;
    }
    if (seeks > 50) return;
    if (pauses < 20 && seeks % 2 == 1) {
      ++pauses;
      backend->set_paused(true);
      SDL_Delay(30);
      backend->set_paused(false);
    }
    // Every fifth seek goes into the end card's fade, and holds there.
    held = seeks % 5 == 4;
    awaited = held ? kEndCardFadeFrame + frame(random) % 250 : frame(random);
    if (held) backend->set_paused(true);
    backend->request_seek(awaited);
    ++seeks;
  };
  EXPECT_EQ(play(), 0);
  EXPECT_EQ(pauses, 20);
  EXPECT_EQ(volume_mismatches, "");
  EXPECT_EQ(music_mismatches, "");
  // A figure, not a test: how far the clock strays from the sound depends on
  // how busy the machine is (docs/performance.md).
  std::printf("largest offset of the clock from the sound over 50 seeks and 20 pauses: %.2f ticks\n",
              backend->largest_clock_offset_ticks());
}

}  // namespace
