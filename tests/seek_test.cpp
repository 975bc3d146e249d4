// Seeking: the frame shown after a seek to any frame is the frame a whole
// show draws there, pixels and DAC, whatever was on screen before.
#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/show_runner.h"
#include "driver/demo.h"
#include "driver/seek.h"
#include "driver/show_position.h"
#include "driver/timeline.h"
#include "frame/shared.h"
#include "platform/offline/offline_backend.h"
#include "support/fixtures.h"

namespace {

struct FramePrint {
  std::vector<uint8_t> dacs;
  uint64_t top = 0, band = 0, bottom = 0;
  uint64_t pixels = 0;
  uint64_t dac = 0;
  uint8_t volume = 0;
  bool operator==(const FramePrint& o) const { return pixels == o.pixels && dac == o.dac && volume == o.volume; }
};

uint64_t fnv(const uint8_t* p, size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

FramePrint print_of(const OfflineFrame& f) {
  FramePrint p;
  p.dacs.assign(f.dac->colours.begin(), f.dac->colours.end());
  p.top = fnv(f.screen, 4800); p.band = fnv(f.screen + 4800, 54400); p.bottom = fnv(f.screen + 59200, 4800);
  p.pixels = fnv(f.screen, 64000); p.dac = fnv(f.dac->colours.data(), 768); p.volume = f.volume;
  return p;
}

void prepare(OfflineBackend& backend) {
  backend.set_data_dirs({std::string(MOONLARK_SOURCE_DIR) + "/data"});
  backend.set_quiet(true);
}

// Every frame of a whole show, by position.
const std::vector<FramePrint>& whole_show() {
  static std::vector<FramePrint> prints = [] {
    std::vector<FramePrint> out;
    OfflineBackend backend;
    prepare(backend);
    backend.on_frame = [&](const OfflineFrame& f) { out.push_back(print_of(f)); };
    run_show(backend);
    return out;
  }();
  return prints;
}

struct Outcome {
  int64_t target;
  int64_t shown;      // the position of the first frame shown after the seek
  bool matches;
};

// Plays one show that seeks to each target in turn: the frame shown after a
// seek is compared, then the next seek is asked for. `hold` more frames are
// played after each target before the next seek.
std::vector<Outcome> seek_through(const std::vector<int64_t>& targets, int hold = 0) {
  const auto& whole = whole_show();
  std::vector<Outcome> outcomes;
  OfflineBackend backend;
  prepare(backend);
  size_t next = 0;
  int waiting = -1;  // frames left to play before the next seek; -1: a seek is due
  bool expecting = false;
  backend.seek_source = [&](int64_t* frame) {
    if (waiting > 0) {
      --waiting;
      return false;
    }
    if (next >= targets.size()) {
      backend.press_escape_at_frame(backend.frames_completed());
      return false;
    }
    *frame = targets[next++];
    expecting = true;
    waiting = hold;
    return true;
  };
  backend.on_frame = [&](const OfflineFrame& f) {
    if (!expecting) return;
    expecting = false;
    int64_t t = targets[next - 1];
    bool ok = f.show_frame == t && t < static_cast<int64_t>(whole.size()) && print_of(f) == whole[t];
    if (!ok && getenv("SEEK_DIAG")) {
      FramePrint p = print_of(f); const FramePrint& w = whole[t];
      std::string d;
      for (int i = 0; i < 256; ++i) if (std::memcmp(&p.dacs[i*3], &w.dacs[i*3], 3)) { d += std::to_string(i) + ","; }
      printf("T=%lld chapter %s top%d band%d bottom%d vol %d/%d dac: %s\n", (long long)t, show_chapters[chapter_at(t)].scene,
             p.top != w.top, p.band != w.band, p.bottom != w.bottom, p.volume, w.volume, d.substr(0, 80).c_str());
    }
    outcomes.push_back({t, f.show_frame, ok});
  };
  run_show(backend);
  return outcomes;
}

std::string failures(const std::vector<Outcome>& outcomes) {
  std::string text;
  for (const Outcome& o : outcomes)
    if (!o.matches)
      text += " " + std::to_string(o.target) + (o.shown != o.target ? "(shown " + std::to_string(o.shown) + ")" : "");
  return text;
}

TEST(Seek, EveryChapterEdgeShowsTheWholeShowsFrame) {
  ASSERT_EQ(whole_show().size(), static_cast<size_t>(kShowFrames));
  std::vector<int64_t> targets;
  for (size_t c = 0; c < show_chapter_count; ++c) {
    for (int64_t d = -1; d <= 1; ++d) {
      targets.push_back(show_chapters[c].first_frame + d);
      targets.push_back(show_chapters[c].last_frame + d);
    }
  }
  targets.push_back(kEndCardFadeFrame - 1);
  targets.push_back(kEndCardFadeFrame);
  std::vector<int64_t> clamped;
  for (int64_t t : targets)
    if (t >= 0 && t < kShowFrames) clamped.push_back(t);
  // Forward through the show, then backward from its end.
  auto forward = seek_through(clamped);
  ASSERT_EQ(forward.size(), clamped.size());
  EXPECT_EQ(failures(forward), "");
  std::vector<int64_t> backward(clamped.rbegin(), clamped.rend());
  auto back = seek_through(backward);
  EXPECT_EQ(failures(back), "");
}

TEST(Seek, SeededRandomFramesShowTheWholeShowsFrame) {
  std::mt19937 random(20261224);
  std::uniform_int_distribution<int64_t> frame(0, kShowFrames - 1);
  std::vector<int64_t> targets;
  for (int i = 0; i < 200; ++i) targets.push_back(frame(random));
  auto outcomes = seek_through(targets, 3);
  ASSERT_EQ(outcomes.size(), targets.size());
  EXPECT_EQ(failures(outcomes), "");
}

TEST(Seek, EveryFrameOfTheShowInAShuffledOrder) {
  std::vector<int64_t> targets;
  for (int64_t t = 0; t < kShowFrames; ++t) targets.push_back(t);
  // In a shuffled order, so each is a real seek, not a step to the next frame.
  std::shuffle(targets.begin(), targets.end(), std::mt19937(7));
  auto outcomes = seek_through(targets);
  EXPECT_EQ(failures(outcomes), "");
}

}  // namespace
