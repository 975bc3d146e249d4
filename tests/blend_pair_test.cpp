// Frame blending where the show draws once per refresh (the page), on
// simulated displays: the paced clock picks each refresh's tick, the blend
// pair has the tick stepped over drawn unseen first, and the refresh mixes
// the two frames by the clock's weight. Every refresh then shows two
// neighbouring ticks, at the place one tick behind the clock, and every
// tick is drawn once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/platform.h"
#include "viewer/blend_pair.h"
#include "viewer/frame_blend.h"
#include "viewer/refresh_pacer.h"

namespace {

// A frame of `tick` whose pixels tell the tick (a grey level that wraps).
void draw(uint32_t* pixels, int64_t tick) {
  const auto level = static_cast<uint32_t>(tick * 37 % 256);
  for (int i = 0; i < BlendPair::kPixels; ++i) pixels[i] = 0xFF000000u | level * 0x010101u;
}

struct Refresh {
  int64_t older, newer;  // the ticks mixed (older -1: whole)
  int steps;
  double place;          // the clock's reading at the refresh, ticks
  uint32_t pixel;        // what the refresh shows
};

struct PageRun {
  std::vector<Refresh> refreshes;
  std::vector<int64_t> drawn;  // every tick drawn, in order
  int unseen = 0;
};

// The page's loop at `hz` with each animation frame up to `jitter` seconds
// off the grid: the tick the pacer gives for the refresh, fired as far as
// the pair allows, drawn, and (unless unseen) mixed and presented.
PageRun simulate(double hz, int count, double jitter) {
  PageRun run;
  RefreshPacer pacer;
  BlendPair pair;
  pacer.restart(0.0, 0.0);
  int64_t fired = 0;
  std::vector<uint32_t> shown(BlendPair::kPixels);
  for (int n = 0; n < count; ++n) {
    // A fixed pattern of jitter, the same on every run.
    const double wobble = jitter * std::sin(n * 2.39996);
    const double t = n / hz + wobble;
    pacer.refresh_began(t);
    const double now = t + 0.001;  // the frame is drawn a millisecond after
    const int64_t due = pacer.tick_to_draw(now);
    for (;;) {
      // The clock never goes back: it fires up to the tick, when that is ahead.
      fired = std::max(fired, pair.fire_to(due, fired));
      draw(pair.slot_for(fired), fired);
      run.drawn.push_back(fired);
      if (!pair.taken(fired, fired)) break;
      ++run.unseen;
    }
    Refresh r{-1, fired, 256, pacer.ticks_at(pacer.presentation(now)), 0};
    const bool helps = pacer.grid().fitted() && blending_helps(1.0 / pacer.grid().period());
    if (helps && pair.paired()) {
      r.steps = blend_steps(blend_weight((r.place - static_cast<double>(fired)) / kTicksPerSecond));
      r.older = pair.older_position();
    }
    mix_argb(shown.data(), pair.older_pixels(), pair.newest(), shown.size(), r.older < 0 ? 1.0 : r.steps / 256.0);
    r.pixel = shown[0];
    run.refreshes.push_back(r);
    pacer.shown(now, fired, std::nullopt);
  }
  return run;
}

uint32_t grey(int64_t tick) { return static_cast<uint32_t>(tick * 37 % 256); }

TEST(BlendPair, EveryRefreshMixesTwoNeighboursOneTickBehindTheClock) {
  for (double hz : {60.0, 59.94, 75.0, 120.0, 144.0, 165.0}) {
    for (double jitter : {0.0, 0.001}) {
      SCOPED_TRACE(testing::Message() << hz << " Hz, jitter " << jitter * 1000 << " ms");
      const PageRun run = simulate(hz, 900, jitter);
      // After the grid's first few refreshes every one is a mix of the
      // tick it shows and the one before, weighted by the clock.
      int whole = 0;
      for (size_t i = 0; i < run.refreshes.size(); ++i) {
        const Refresh& r = run.refreshes[i];
        if (i < 12) continue;
        if (r.older < 0) {
          ++whole;
          continue;
        }
        ASSERT_EQ(r.older, r.newer - 1) << "refresh " << i;
        EXPECT_NEAR(r.steps / 256.0, r.place - static_cast<double>(r.newer), 1.0 / 512 + 1e-9) << "refresh " << i;
        const uint32_t w = static_cast<uint32_t>(r.steps), a = grey(r.older), b = grey(r.newer);
        EXPECT_EQ(r.pixel & 0xFFu, (a * (256 - w) + b * w + 128) >> 8) << "refresh " << i;
      }
      // A refresh whose clock stands within a 512th of a tick shows its
      // tick whole; nothing else does.
      EXPECT_LE(whole, 3);
      // The scenes see every tick once, in order, as in the window.
      for (size_t i = 1; i < run.drawn.size(); ++i) {
        const int64_t step = run.drawn[i] - run.drawn[i - 1];
        EXPECT_TRUE(step == 0 || step == 1) << "draw " << i << ": " << run.drawn[i - 1] << " then " << run.drawn[i];
      }
      // Below 70 Hz the ticks stepped over are the ones drawn unseen; above
      // it none is (but for the grid's first refreshes, fitted to a guess).
      if (hz < 70) {
        EXPECT_GT(run.unseen, static_cast<int>(900 * (70 - hz) / hz) - 5);
      } else {
        EXPECT_LE(run.unseen, 1);
      }
    }
  }
}

TEST(BlendPair, AJumpOrAClearShowsTheNextFrameWhole) {
  BlendPair pair;
  std::vector<uint32_t> unused(BlendPair::kPixels);
  auto take = [&](int64_t tick) {
    draw(pair.slot_for(tick), tick);
    return pair.taken(tick, 1000 + tick);
  };
  EXPECT_FALSE(take(5));
  EXPECT_FALSE(pair.paired());  // a first frame has nothing to mix with
  EXPECT_FALSE(take(6));
  EXPECT_TRUE(pair.paired());
  EXPECT_EQ(pair.older_position(), 1005);
  EXPECT_EQ(pair.newest_position(), 1006);
  // The same tick drawn again replaces the newer frame; the pair stays.
  EXPECT_FALSE(take(6));
  EXPECT_TRUE(pair.paired());
  EXPECT_EQ(pair.older_pixels()[0] & 0xFFu, grey(5));
  // A refresh three ticks on draws the tick before it unseen first; the
  // clock is held there until that frame is in, then goes to the refresh's.
  EXPECT_EQ(pair.fire_to(9, 6), 8);
  EXPECT_EQ(pair.fire_to(10, 8), 8);  // a later look at the clock changes nothing
  EXPECT_TRUE(take(8));
  EXPECT_EQ(pair.fire_to(10, 8), 9);
  EXPECT_FALSE(take(9));
  EXPECT_TRUE(pair.paired());
  EXPECT_EQ(pair.fire_to(10, 9), 10);  // one tick on: nothing unseen
  // A seek's jump: the frame after it shows whole.
  EXPECT_FALSE(take(400));
  EXPECT_FALSE(pair.paired());
  // Nor does a frame step over ticks without a frame on hand.
  pair.clear();
  EXPECT_EQ(pair.fire_to(20, 10), 20);
  EXPECT_FALSE(take(20));
  EXPECT_FALSE(pair.paired());
}

}  // namespace
