// The pacing of the picture against the display and the sound, on simulated
// clocks: a display refreshing at a given rate whose refresh timestamps
// jitter by up to 1 ms, and a sound device that plays at its own (slightly
// fast) rate and whose position is known only a burst of samples at a time.
// At each refresh the tick is chosen as the page chooses it (the refresh
// pacer): the refresh grid predicts the presentation time, the pacing clock
// gives the tick.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "viewer/pacing_clock.h"
#include "viewer/pacing_figures.h"
#include "viewer/refresh_grid.h"
#include "viewer/refresh_pacer.h"

namespace {

constexpr double kSampleRate = 44100.0;

// A small deterministic generator for the jitter: uniform in [-1, 1).
struct Jitter {
  uint64_t state;
  double next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(state >> 11) / static_cast<double>(1ull << 52) - 1.0;
  }
};

struct Display {
  double hz;
  int burst = 0;               // samples per burst of the sound's position; 0: no sound
  double audio_drift = 300e-6; // the sound device's clock runs this much fast
  bool raw_audio = false;      // read the sound's position as it stands (no pacing)
  double head_start = 0;       // ticks the sound moves ahead of the clock ...
  double head_start_at = 0;    // ... from this time on (seconds)
  double seconds = 60;
};

struct Shown {
  double t;       // presentation time
  int64_t tick;   // the tick on screen
  double heard;   // where the sound truly is (ticks), or the wall clock without sound
};

// Up to 1 ms either way, fixed for each burst.
double burst_jitter(int64_t burst, uint64_t seed) {
  Jitter j{static_cast<uint64_t>(burst) * 0x9E3779B97F4A7C15ull + seed};
  j.next();
  return 0.001 * j.next();
}

// The sound's position as a reader sees it at `t`: only the bursts the
// device has reported count, each reported at its moment give or take 1 ms.
double burst_position(const Display& s, double t, uint64_t seed) {
  const double burst_seconds = s.burst / (kSampleRate * (1 + s.audio_drift));
  int64_t done = static_cast<int64_t>(std::floor(t / burst_seconds));  // bursts due by t
  // Burst k ends at (k + 1) * burst_seconds and is reported then, jittered.
  while (done > 0 && static_cast<double>(done) * burst_seconds + burst_jitter(done, seed) > t) --done;
  while (static_cast<double>(done + 1) * burst_seconds + burst_jitter(done + 1, seed) <= t) ++done;
  return static_cast<double>(done) * s.burst / kSampleRate * kTicksPerSecond + (t >= s.head_start_at ? s.head_start : 0);
}

// `figures`: where the pacer's own figures go, as the page reports them.
std::vector<Shown> simulate(const Display& s, uint64_t seed = 1, PacingFigures* figures = nullptr) {
  Jitter jitter{seed};
  RefreshPacer pacer;
  pacer.restart(0.0, 0.0);
  std::vector<Shown> shown;
  const int64_t refreshes = static_cast<int64_t>(s.seconds * s.hz);
  for (int64_t n = 0; n < refreshes; ++n) {
    const double vblank = static_cast<double>(n) / s.hz;
    const double measured = vblank + 0.001 * jitter.next();
    pacer.refresh_began(measured);
    const double true_present = static_cast<double>(n + 1) / s.hz;
    const double truth = s.burst > 0 ? true_present * kTicksPerSecond * (1 + s.audio_drift) +
                                           (true_present >= s.head_start_at ? s.head_start : 0)
                                     : true_present * kTicksPerSecond;
    int64_t tick;
    if (s.burst > 0) {
      const double read = burst_position(s, measured, seed);
      if (s.raw_audio) {
        tick = static_cast<int64_t>(std::floor(read));
      } else {
        pacer.note_audio(measured, read);
        tick = pacer.tick_to_draw(measured);
      }
    } else {
      tick = pacer.tick_to_draw(measured);
    }
    pacer.shown(measured, tick, s.burst > 0 ? std::optional<double>(truth) : std::nullopt);
    shown.push_back({true_present, tick, truth});
  }
  if (figures) *figures = pacer.figures();
  return shown;
}

// The refreshes after the grid has its fit (the first tenth of a second),
// or from `from` seconds on.
std::vector<Shown> settled(const std::vector<Shown>& all, double from = 0.1) {
  std::vector<Shown> out;
  for (const Shown& s : all)
    if (s.t >= from) out.push_back(s);
  return out;
}

// How many refreshes each tick was shown for, the first and last tick left
// out (the run cuts them).
std::vector<int> refreshes_per_tick(const std::vector<Shown>& shown) {
  std::map<int64_t, int> count;
  for (const Shown& s : shown) ++count[s.tick];
  std::vector<int> out;
  for (auto it = count.begin(); it != count.end(); ++it) {
    if (it == count.begin() || std::next(it) == count.end()) continue;
    out.push_back(it->second);
  }
  return out;
}

struct Pattern {
  int repeats = 0, skips = 0, largest_step = 0;
  int closest_skips = 1 << 30;    // refreshes between two skips, the fewest
  int closest_repeats = 1 << 30;  // refreshes between two repeats, the fewest
  double largest_distance = 0;    // ticks the sound was outside the tick shown
};

Pattern pattern_of(const std::vector<Shown>& shown) {
  Pattern p;
  PacingRecorder recorder;
  int64_t last_skip = -1, last_repeat = -1;
  for (size_t i = 0; i < shown.size(); ++i) {
    recorder.refresh(shown[i].t, shown[i].tick, shown[i].heard);
    if (i == 0) continue;
    const int step = static_cast<int>(shown[i].tick - shown[i - 1].tick);
    if (step > p.largest_step) p.largest_step = step;
    if (step > 1) {
      if (last_skip >= 0) p.closest_skips = std::min<int>(p.closest_skips, static_cast<int>(i - last_skip));
      last_skip = static_cast<int64_t>(i);
    }
    if (step == 0) {
      if (last_repeat >= 0) p.closest_repeats = std::min<int>(p.closest_repeats, static_cast<int>(i - last_repeat));
      last_repeat = static_cast<int64_t>(i);
    }
  }
  p.repeats = static_cast<int>(recorder.figures().repeats);
  p.skips = static_cast<int>(recorder.figures().skips);
  p.largest_distance = recorder.figures().largest_audio_distance;
  return p;
}

std::string describe(const Display& s) {
  return std::to_string(s.hz) + " Hz, " + (s.burst > 0 ? "sound in bursts of " + std::to_string(s.burst) : "no sound");
}

const int kBursts[] = {0, 256, 1024, 2048};

}  // namespace

// 70 ticks on a 60 Hz display can at best show every tick once and step over
// one every sixth refresh: no repeat, and the double steps evenly apart.
TEST(Pacing, OnSixtyHertzNoTickRepeatsAndTheDoubleStepsComeEvenly) {
  for (double hz : {59.94, 60.0}) {
    for (int burst : kBursts) {
      const Display setup{hz, burst};
      PacingFigures page;
      const std::vector<Shown> all = simulate(setup, 1, &page);
      const Pattern p = pattern_of(settled(all));
      SCOPED_TRACE(describe(setup));
      // The page's own figures count what was shown (the first refreshes,
      // before the grid's fit, included).
      const Pattern whole = pattern_of(all);
      EXPECT_EQ(page.refreshes, static_cast<int64_t>(all.size()));
      EXPECT_EQ(page.repeats, whole.repeats);
      EXPECT_EQ(page.skips, whole.skips);
      EXPECT_EQ(p.repeats, 0);
      EXPECT_EQ(p.largest_step, 2);
      EXPECT_GE(p.closest_skips, 5);
      EXPECT_GT(p.skips, 0);
      EXPECT_LE(p.largest_distance, 1.0);
    }
  }
}

// On 75 Hz every tick shows once or twice, and the twice-shown ones are far
// apart (one in 14 refreshes).
TEST(Pacing, OnSeventyFiveHertzATickShowsOnceOrTwice) {
  for (int burst : kBursts) {
    const Display setup{75.0, burst};
    const std::vector<Shown> shown = settled(simulate(setup));
    const Pattern p = pattern_of(shown);
    SCOPED_TRACE(describe(setup));
    for (int count : refreshes_per_tick(shown)) EXPECT_TRUE(count == 1 || count == 2) << count;
    EXPECT_EQ(p.skips, 0);
    EXPECT_GE(p.closest_repeats, 10);
    EXPECT_LE(p.largest_distance, 1.0);
  }
}

// On 120 Hz seven ticks take twelve refreshes: each shows for 1 or 2, and
// the singly shown ones never come side by side.
TEST(Pacing, OnOneHundredTwentyHertzSevenTicksTakeTwelveRefreshes) {
  for (int burst : kBursts) {
    const Display setup{120.0, burst};
    const std::vector<Shown> shown = settled(simulate(setup));
    SCOPED_TRACE(describe(setup));
    const std::vector<int> counts = refreshes_per_tick(shown);
    for (size_t i = 0; i < counts.size(); ++i) {
      EXPECT_TRUE(counts[i] == 1 || counts[i] == 2) << "tick " << i << ": " << counts[i];
      if (i > 0) {
        EXPECT_FALSE(counts[i] == 1 && counts[i - 1] == 1) << "tick " << i;
      }
      if (i + 7 <= counts.size()) {
        int sum = 0;
        for (size_t k = i; k < i + 7; ++k) sum += counts[k];
        EXPECT_TRUE(sum >= 11 && sum <= 13) << "ticks " << i << "..: " << sum;
      }
    }
    EXPECT_LE(pattern_of(shown).largest_distance, 1.0);
  }
}

// On 144 and 165 Hz every tick shows for 2 or 3 refreshes, never 1 or 4.
TEST(Pacing, OnFastDisplaysEveryTickShowsTwoOrThreeTimes) {
  for (double hz : {144.0, 165.0}) {
    for (int burst : kBursts) {
      const Display setup{hz, burst};
      const std::vector<Shown> shown = settled(simulate(setup));
      SCOPED_TRACE(describe(setup));
      for (int count : refreshes_per_tick(shown)) EXPECT_TRUE(count == 2 || count == 3) << count;
      EXPECT_LE(pattern_of(shown).largest_distance, 1.0);
    }
  }
}

// The simulation shows the fault the pacing clock is there for: the sound's
// position read as it stands repeats ticks and then steps over them.
TEST(Pacing, TheSoundsPositionReadAsItStandsStutters) {
  for (int burst : {1024, 2048}) {
    Display setup{60.0, burst};
    setup.raw_audio = true;
    const Pattern p = pattern_of(settled(simulate(setup)));
    SCOPED_TRACE(describe(setup));
    // 60 s at 60 Hz: a hundred repeats or more, each made up for by a
    // double step on top of the 600 that 70 on 60 needs anyway.
    EXPECT_GT(p.repeats, 100);
    EXPECT_GT(p.skips, 600 + 100);
    EXPECT_LT(p.closest_skips, 5);
  }
}

// A sound that moves well ahead of the clock while playing (more than a
// tick, less than a jump) is caught up gently: the patterns hold while the
// clock closes in, and from then on it stays within a tick. At the start the
// clock takes the sound's lead at once.
TEST(Pacing, ASoundAheadIsCaughtUpWithoutBreakingThePattern) {
  for (double hz : {60.0, 144.0}) {
    Display setup{hz, 1024};
    setup.head_start = 1.8;
    setup.head_start_at = 5.0;
    const std::vector<Shown> shown = simulate(setup);
    SCOPED_TRACE(describe(setup));
    if (hz == 60.0) {
      const Pattern p = pattern_of(settled(shown));
      EXPECT_EQ(p.repeats, 0);
      EXPECT_GE(p.closest_skips, 5);
    } else {
      for (int count : refreshes_per_tick(settled(shown))) EXPECT_TRUE(count == 2 || count == 3) << count;
    }
    EXPECT_GT(pattern_of(settled(shown)).largest_distance, 0.5);  // it did start far off
    EXPECT_LE(pattern_of(settled(shown, 15.0)).largest_distance, 1.0);
  }
  Display at_start{60.0, 1024};
  at_start.head_start = 1.8;
  EXPECT_LE(pattern_of(settled(simulate(at_start))).largest_distance, 1.0);
}

// A device whose clock runs per cents off the wall clock (as SDL's dummy
// output does: 4 % fast with its 512-sample buffer) is followed by the rate
// trim: within a tick once learnt, where the slew alone would fall behind
// and jump again and again. The trim is learnt from how fast the sound's
// lead grows, so it holds within a couple of seconds of the start.
TEST(Pacing, ADeviceAtAnotherRateIsFollowed) {
  struct Case {
    double drift;
    int burst;
  };
  const Case cases[] = {{0.03, 1024}, {-0.02, 1024}, {0.04, 512}, {0.04, 2048}, {-0.04, 256}, {0.01, 2048}};
  for (const Case& c : cases) {
    Display setup{60.0, c.burst};
    setup.audio_drift = c.drift;
    const std::vector<Shown> shown = simulate(setup);
    SCOPED_TRACE(testing::Message() << c.drift << ", bursts of " << c.burst);
    EXPECT_LE(pattern_of(settled(shown, 15.0)).largest_distance, 1.0);
    EXPECT_EQ(pattern_of(settled(shown, 15.0)).largest_step, 2);  // no jumps
    const Pattern soon = pattern_of(settled(shown, 2.0));
    EXPECT_LE(soon.largest_distance, 1.0);
    EXPECT_LE(soon.largest_step, 2);
    // 70 ticks at 4 % fast on 60 Hz: a double step every 4 refreshes at best.
    if (c.drift <= 0.01) {
      EXPECT_GE(soon.closest_skips, 5);
    }
  }
}

// A sound moved far under the clock (more than two ticks) is followed at
// once: one jump, not seconds of drift.
TEST(Pacing, ASoundMovedFarIsFollowedAtOnce) {
  PacingClock clock;
  clock.restart(0.0, 100.0);
  double t = 0;
  for (; t < 1.0; t += 0.005) clock.note_audio(t, 100.0 + t * kTicksPerSecond);
  EXPECT_NEAR(clock.ticks_at(t), 100.0 + t * kTicksPerSecond, 0.05);
  for (; t < 2.0; t += 0.005) clock.note_audio(t, 140.0 + t * kTicksPerSecond);
  EXPECT_NEAR(clock.ticks_at(t), 140.0 + t * kTicksPerSecond, 0.05);
}

// Start, seek and resume are exact: at the moment of a restart the clock
// stands on the tick given, whatever it had learnt of the sound; when the
// sound stops the clock goes on from where it stands, without a jump.
TEST(Pacing, RestartsAreExactAndTheSoundsEndIsNoJump) {
  PacingClock clock;
  clock.restart(5.0, 0.0);
  for (double t = 5.0; t < 6.0; t += 0.01) clock.note_audio(t, (t - 5.0) * kTicksPerSecond + 0.6);
  const double before = clock.ticks_at(6.0);
  EXPECT_GT(before, 6.0 * 0 + kTicksPerSecond + 0.1);  // corrected toward the sound
  clock.drop_audio(6.0);
  EXPECT_FALSE(clock.follows_audio());
  EXPECT_DOUBLE_EQ(clock.ticks_at(6.0), before);
  EXPECT_NEAR(clock.ticks_at(7.0), before + kTicksPerSecond, 1e-9);
  for (double ticks : {0.0, 1234.0, 9076.0}) {
    clock.restart(7.5, ticks);
    EXPECT_EQ(clock.tick_for(7.5), static_cast<int64_t>(ticks));
    EXPECT_EQ(clock.tick_for(7.5 + 0.999 / kTicksPerSecond), static_cast<int64_t>(ticks));
    EXPECT_EQ(clock.tick_for(7.5 + 1.001 / kTicksPerSecond), static_cast<int64_t>(ticks) + 1);
  }
}

// The grid: jittered refreshes give back the display's period, a missed
// refresh keeps the grid, and a new rate (another display) starts it anew.
TEST(Pacing, TheRefreshGridFollowsTheDisplay) {
  RefreshGrid grid;
  Jitter jitter{9};
  double t = 0;
  int n = 0;
  for (; n < 120; ++n) grid.note(n / 60.0 + 0.001 * jitter.next());
  EXPECT_NEAR(grid.period(), 1 / 60.0, 0.0002);
  EXPECT_NEAR(grid.last(), 119 / 60.0, 0.0005);
  ++n;  // a refresh the caller missed
  grid.note(n / 60.0 + 0.001 * jitter.next());
  EXPECT_NEAR(grid.last(), n / 60.0, 0.0005);
  EXPECT_NEAR(grid.next(), (n + 1) / 60.0, 0.0005);
  t = n / 60.0;
  for (int k = 1; k <= 60; ++k) grid.note(t + k / 144.0);
  EXPECT_NEAR(grid.period(), 1 / 144.0, 0.0001);
  // A long gap (a paused or hidden page) is no refresh: the next one starts afresh.
  grid.note(t + 5.0);
  EXPECT_EQ(grid.period(), 0.0);
  EXPECT_EQ(grid.last(), t + 5.0);
}

// The figures: repeats and skips are counted between refreshes of one run
// only, the gap is the longest between two refreshes, and the distance is how
// far the sound was outside the tick on screen.
TEST(Pacing, TheFiguresCountWhatTheViewerSaw) {
  PacingRecorder r;
  r.refresh(0.000, 10, 10.5);
  r.refresh(0.016, 11, 11.0);   // the sound at the tick's first instant: inside
  r.refresh(0.033, 11, 12.25);  // a repeat, the sound a quarter tick past
  r.refresh(0.050, 13, std::nullopt);  // a skip
  r.break_run();                // a seek
  r.refresh(0.100, 500, 499.0); // neither a repeat nor a skip; a tick ahead of the sound
  r.refresh(0.117, 500, 500.9); // a repeat
  const PacingFigures& f = r.figures();
  EXPECT_EQ(f.refreshes, 6);
  EXPECT_EQ(f.repeats, 2);
  EXPECT_EQ(f.skips, 1);
  EXPECT_NEAR(f.largest_gap_ms, 17.0, 1e-6);  // not the 50 ms across the seek
  EXPECT_NEAR(f.largest_audio_distance, 1.0, 1e-9);
  EXPECT_TRUE(f.audio_compared);

  // Seen only when a new frame goes up: the refreshes between, at the
  // display's period, showed the tick before again.
  PacingRecorder window;
  const double period = 1 / 60.0;
  window.refresh(0.0, 1, std::nullopt, period);
  window.refresh(1 * period, 2, std::nullopt, period);
  window.refresh(3 * period + 0.001, 4, std::nullopt, period);  // one refresh missed
  window.refresh(3.6 * period, 5, std::nullopt, period);         // early, no refresh between
  EXPECT_EQ(window.figures().refreshes, 5);
  EXPECT_EQ(window.figures().repeats, 1);
  EXPECT_EQ(window.figures().skips, 1);
  EXPECT_FALSE(window.figures().audio_compared);  // no sound: no distance to speak of
}
