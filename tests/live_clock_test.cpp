// The live window's clock, driven by a known playback position instead of
// an audio device: with the music playing a tick fires once the position
// reaches the tick's midpoint, and after a pause, a resume or a restart the
// ticks carry on at once, counted from zero again.
#include <atomic>
#include <chrono>
#include <optional>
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

// Waits (at most two seconds) until the clock has fired `n` ticks, then a
// little longer, so that a clock that goes on past `n` shows it.
int64_t fired_after_settling(const LiveClock& clock, int64_t n) {
  const auto give_up = Clock::now() + std::chrono::seconds(2);
  while (clock.ticks_fired() < n && Clock::now() < give_up) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The timer wakes at least every 5 ms while the music plays.
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  return clock.ticks_fired();
}

TEST(LiveClock, WithMusicATickFiresAtItsMidpoint) {
  struct Case {
    double played;  // ticks of music played
    int64_t fired;  // ticks the clock has fired by then
  };
  const Case cases[] = {{0.0, 0}, {0.4, 0}, {0.5, 1}, {0.6, 1}, {10.4, 10}, {10.5, 11}, {10.6, 11}, {349.49, 349}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.played << " ticks played");
    KnownPosition position;
    position.ticks = c.played;
    LiveClock clock(position.source());
    g_calls = 0;
    clock.start(&count_tick);
    EXPECT_EQ(fired_after_settling(clock, c.fired), c.fired);
    clock.stop();
    EXPECT_EQ(g_calls.load(), c.fired) << "the routine runs once for every tick fired";
  }
}

// Seeks, pauses and restarts move the music, whose played position starts
// again from where it resumes: the fired count starts from zero with it, so
// the first tick after the resume comes when the music's first does.
TEST(LiveClock, AfterAPauseOrARestartTicksCarryOnAtOnce) {
  KnownPosition position;
  LiveClock clock(position.source());
  g_calls = 0;
  position.ticks = 5.6;
  clock.start(&count_tick);
  ASSERT_EQ(fired_after_settling(clock, 6), 6);

  clock.hold();
  EXPECT_TRUE(clock.held());
  position.ticks = 20.0;  // the music would run on: nothing fires while held
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(g_calls.load(), 6);

  position.ticks = 0.6;  // resumed: 0.6 ticks played since
  clock.resume();
  EXPECT_FALSE(clock.held());
  EXPECT_EQ(fired_after_settling(clock, 1), 1);
  EXPECT_EQ(g_calls.load(), 7);

  position.ticks = 2.7;  // restarted (the next show of --loop): from zero again
  clock.start(&count_tick);
  EXPECT_EQ(fired_after_settling(clock, 3), 3);
  EXPECT_EQ(g_calls.load(), 10);
  clock.stop();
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

}  // namespace
