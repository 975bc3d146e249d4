// The live window's clock, driven by a known playback position instead of
// an audio device: with the music playing the ticks keep within a tick of
// the position's midpoint and come evenly even when the position arrives in
// bursts, and after a pause, a resume or a restart the ticks carry on at
// once, counted from zero again.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <optional>
#include <vector>
#include <thread>

#include <gtest/gtest.h>

#include "platform/live/live_clock.h"

namespace {

using Clock = LiveClock::Clock;

std::atomic<int> g_calls{0};
void count_tick() { g_calls.fetch_add(1); }

// A playback position the test sets; nothing while "no music plays".
struct KnownPosition {
  std::atomic<double> ticks{0};
  std::atomic<bool> playing{true};
  LiveClock::PlaybackPosition source() {
    return [this](Clock::time_point) -> std::optional<double> {
      if (!playing.load()) return std::nullopt;
      return ticks.load();
    };
  }
};

// Music playing at the show's rate from a known position (optionally read a
// burst at a time, as a device that reports a buffer at a time).
struct MovingPosition {
  std::atomic<double> base{0};
  std::atomic<Clock::rep> since{0};
  double burst_ticks = 0;
  void from(double ticks) {
    base = ticks;
    since = Clock::now().time_since_epoch().count();
  }
  double at(Clock::time_point now) const {
    const double t = std::chrono::duration<double>(now.time_since_epoch() - Clock::duration(since.load())).count();
    return base.load() + t * kTicksPerSecond;
  }
  LiveClock::PlaybackPosition source() {
    return [this](Clock::time_point now) -> std::optional<double> {
      const double p = at(now);
      if (burst_ticks <= 0) return p;
      return base.load() + std::floor((p - base.load()) / burst_ticks) * burst_ticks;
    };
  }
};

// Waits (at most two seconds) until the clock has fired `n` ticks, then a
// little longer, so that a clock that goes on past `n` shows it.
int64_t fired_after_settling(const LiveClock& clock, int64_t n) {
  const auto give_up = Clock::now() + std::chrono::seconds(2);
  while (clock.ticks_fired() < n && Clock::now() < give_up) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The timer wakes at least every 5 ms while the music plays.
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  return clock.ticks_fired();
}

// The rule that turns the paced clock's reading into ticks fired: with the
// music playing a tick fires when the clock reaches its midpoint, without it
// at the tick's start.
TEST(LiveClock, ATickIsDueAtItsMidpointWithMusicAndAtItsStartWithout) {
  struct Case {
    double clock;
    bool with_sound;
    int64_t due;
  };
  const Case cases[] = {{0.0, true, 0},     {0.49, true, 0},  {0.5, true, 1},    {10.4, true, 10},
                        {10.6, true, 11},   {349.49, true, 349}, {0.0, false, 0}, {0.99, false, 0},
                        {10.6, false, 10},  {11.0, false, 11}};
  for (const Case& c : cases)
    EXPECT_EQ(LiveClock::ticks_due(c.clock, c.with_sound), c.due) << c.clock << (c.with_sound ? " with" : " without");
}

// Waits (at most two seconds) until `done` holds; true if it did. The timer
// thread may be late on a busy machine, never early, so a test waits for the
// ticks it expects instead of sleeping a fixed time.
template <typename Condition>
bool eventually(Condition done) {
  const auto give_up = Clock::now() + std::chrono::seconds(2);
  while (!done()) {
    if (Clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Music that plays from `played` ticks on at the show's rate: the clock
// fires the ticks up to the position's midpoint at once, and then keeps
// within a tick of the position as it moves: never ahead of it, and behind
// it only while the timer thread waits for a core.
TEST(LiveClock, WithMusicTheTicksFollowThePlayedPosition) {
  struct Case {
    double played;  // ticks of music played when the clock starts
    int64_t fired;  // ticks the clock fires at once
  };
  const Case cases[] = {{0.0, 0}, {0.4, 0}, {2.6, 3}, {10.6, 11}, {349.49, 349}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.played << " ticks played");
    MovingPosition position;
    position.from(c.played);
    LiveClock clock(position.source());
    g_calls = 0;
    clock.start(&count_tick);
    EXPECT_TRUE(eventually([&] { return clock.ticks_fired() >= c.fired; }));
    for (int k = 0; k < 10; ++k) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      const auto fired = static_cast<double>(clock.ticks_fired());
      const double heard = position.at(Clock::now());
      EXPECT_LE(fired, heard + 2.0) << "ahead of the music at " << k;
      EXPECT_TRUE(eventually([&] { return static_cast<double>(clock.ticks_fired()) >= heard - 1.0; }))
          << "behind the music at " << k;
    }
    clock.stop();
    EXPECT_EQ(g_calls.load(), clock.ticks_fired()) << "the routine runs once for every tick fired";
  }
}

// Seeks, pauses and restarts move the music, whose played position starts
// again from where it resumes: the fired count starts from zero with it, and
// nothing fires while the clock is held.
TEST(LiveClock, AfterAPauseOrARestartTicksCarryOnAtOnce) {
  MovingPosition position;
  LiveClock clock(position.source());
  g_calls = 0;
  position.from(5.6);
  clock.start(&count_tick);
  const uint64_t first_run = clock.run();
  ASSERT_GE(fired_after_settling(clock, 6), 6);

  clock.hold();
  EXPECT_TRUE(clock.held());
  const int before = g_calls.load();
  position.from(20.0);  // the music would run on: nothing fires while held
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(g_calls.load(), before);

  position.from(0.0);  // resumed: counted from zero again
  clock.resume();
  EXPECT_FALSE(clock.held());
  EXPECT_EQ(clock.run(), first_run + 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto fired = static_cast<double>(clock.ticks_fired());
  const double heard = position.at(Clock::now());
  EXPECT_LE(fired, heard + 2.0) << "ahead of the resumed music";
  EXPECT_TRUE(eventually([&] { return static_cast<double>(clock.ticks_fired()) >= heard - 1.0; }))
      << "behind the resumed music";

  position.from(2.7);  // restarted (the next show of --loop): from zero again
  clock.start(&count_tick);
  EXPECT_GE(fired_after_settling(clock, 3), 3);
  clock.stop();
}

// A device that reports its position a buffer at a time (2048 samples, 46
// ms) does not make the ticks bunch: they come one period apart, give or
// take the timer's wake-ups, never two at once after a stall.
TEST(LiveClock, APositionInBurstsGivesEvenTicks) {
  MovingPosition position;
  position.burst_ticks = 2048 / 44100.0 * kTicksPerSecond;
  position.from(0.0);
  LiveClock clock(position.source());
  // When each tick fired, noted by the routine itself on the timer thread,
  // so a watcher's own late wake-ups cannot blur the figure.
  static std::array<Clock::time_point, 512> fired_at;
  static std::atomic<size_t> calls{0};
  calls = 0;
  clock.start(+[] {
    const size_t n = calls.fetch_add(1);
    if (n < fired_at.size()) fired_at[n] = Clock::now();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  clock.stop();
  const size_t n = std::min(calls.load(), fired_at.size());
  ASSERT_GT(n, 80u);
  int bunched = 0;
  for (size_t i = 1; i < n; ++i)
    if (fired_at[i] - fired_at[i - 1] < std::chrono::milliseconds(5)) ++bunched;
  // Read as it stands, the position would fire three ticks at once every
  // 46 ms (a third of all ticks bunched); paced, only a late wake-up may.
  EXPECT_LT(bunched, static_cast<int>(n) / 6);
}

// Without music the ticks follow the wall clock from the resume: none is
// owed for the time before it, however long the pause.
TEST(LiveClock, WithoutMusicAResumeOwesNoTicksForThePause) {
  KnownPosition position;
  position.playing = false;
  LiveClock clock(position.source());
  g_calls = 0;
  clock.start(&count_tick);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  clock.hold();
  const int64_t before = clock.ticks_fired();
  EXPECT_GT(before, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto resumed = Clock::now();
  clock.resume();
  // The first tick comes one period after the resume.
  const auto give_up = resumed + std::chrono::seconds(2);
  while (clock.ticks_fired() < 1 && Clock::now() < give_up) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const int64_t fired = clock.ticks_fired();
  const double elapsed = std::chrono::duration<double>(Clock::now() - resumed).count();
  clock.stop();
  EXPECT_GE(fired, 1) << "no tick after the resume";
  // At most the ticks of the time since the resume (and one for rounding).
  EXPECT_LE(static_cast<double>(fired), elapsed * kTicksPerSecond + 1.0) << "ticks owed for the pause were fired";
}

// Installed held (a show started paused), the routine is not called however
// long the demo takes to its first frame, with or without music moving on;
// resumed, the ticks start from zero a period later.
TEST(LiveClock, InstalledHeldNoTickFiresUntilResumed) {
  for (const bool music : {false, true}) {
    SCOPED_TRACE(music ? "with music" : "without music");
    MovingPosition moving;
    KnownPosition silent;
    silent.playing = false;
    LiveClock clock(music ? moving.source() : silent.source());
    g_calls = 0;
    moving.from(0.0);
    clock.start_held(&count_tick);
    EXPECT_TRUE(clock.held());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // seven periods
    EXPECT_EQ(g_calls.load(), 0);
    EXPECT_EQ(clock.ticks_fired(), 0);

    moving.from(0.0);
    clock.resume();
    EXPECT_FALSE(clock.held());
    EXPECT_TRUE(eventually([&] { return g_calls.load() >= 2; })) << "the ticks run once resumed";
    clock.stop();
  }
}

}  // namespace

namespace {

// The retrace as a scene waits for it (frame_services' wait_retrace), and
// the tick it then draws for.
int64_t tick_after_retrace(LiveClock& clock) {
  while (!clock.in_retrace()) clock.idle_until_retrace();
  return clock.ticks_fired();
}

// The retrace comes with the ticks: a scene that waits for it draws each
// frame for a new tick, never the tick before again (the timer thread and
// the scene waking at the same moment of the wall clock once raced, and a
// sixth of the frames showed the tick before). A scene that draws in less
// than a tick shows every tick; one that never waits for the retrace is
// held to one frame a tick the same way; one slower than a tick steps over
// ticks but still never repeats one. With and without music.
TEST(LiveClock, EachFrameComesWithANewTick) {
  struct Case {
    bool waits_for_retrace;
    int draw_ms;        // how long each frame takes to draw
    bool every_tick;    // each tick drawn (but for a rare late wake-up)
  };
  const Case cases[] = {{true, 2, true}, {false, 0, true}, {false, 3, true}, {true, 20, false}};
  for (const bool music : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << (music ? "music" : "no music") << ", "
                                      << (c.waits_for_retrace ? "waiting for the retrace" : "no retrace")
                                      << ", drawn in " << c.draw_ms << " ms");
      MovingPosition moving;
      moving.from(0.0);
      KnownPosition silent;
      silent.playing = false;
      LiveClock clock(music ? moving.source() : silent.source());
      clock.start(&count_tick);
      int64_t previous = -1;
      int repeats = 0, skips = 0, frames = 0;
      const auto until = Clock::now() + std::chrono::milliseconds(800);
      while (Clock::now() < until) {
        const int64_t tick = c.waits_for_retrace ? tick_after_retrace(clock) : clock.ticks_fired();
        if (previous >= 0 && tick == previous) ++repeats;
        if (previous >= 0 && tick > previous + 1) ++skips;
        previous = tick;
        ++frames;
        std::this_thread::sleep_for(std::chrono::milliseconds(c.draw_ms));
        clock.hold_to_one_frame_per_period();  // the frame is complete
      }
      clock.stop();
      EXPECT_GT(frames, 20);
      EXPECT_EQ(repeats, 0);
      // A late wake-up of a loaded machine may step over a tick; not one in ten.
      if (c.every_tick) {
        EXPECT_LT(skips, frames / 10);
      }
    }
  }
}

}  // namespace
