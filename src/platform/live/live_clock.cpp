#include "platform/live/live_clock.h"

#include <algorithm>
#include <cmath>

namespace {

// The share of each 70 Hz period during which the virtual retrace is active.
constexpr auto kRetraceLength = std::chrono::microseconds(1200);

}  // namespace

LiveClock::LiveClock(const LiveAudio& audio)
    : LiveClock([&audio](Clock::time_point now) -> std::optional<double> {
        if (!audio.clock_running()) return std::nullopt;
        return audio.played_ticks(now);
      }) {}

LiveClock::LiveClock(PlaybackPosition position)
    : position_(std::move(position)),
      period_(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / kTicksPerSecond))),
      origin_(Clock::now()) {}

int64_t LiveClock::period_index(Clock::time_point t) const { return (t - origin_) / period_; }

LiveClock::Clock::time_point LiveClock::period_start(int64_t index) const { return origin_ + period_ * index; }

bool LiveClock::in_retrace() {
  const Clock::time_point now = Clock::now();
  if (!ticking()) return now - period_start(period_index(now)) < kRetraceLength;
  if (retrace_owed_) {
    retrace_owed_ = false;
    return true;
  }
  return now - (epoch_ + Clock::duration(last_fire_.load())) < kRetraceLength;
}

void LiveClock::idle_until_retrace() {
  if (!ticking()) {
    std::this_thread::sleep_until(period_start(period_index(Clock::now()) + 1));
    return;
  }
  if (wait_for_tick_after(ticks_fired_.load(), run_.load())) retrace_owed_ = true;
}

bool LiveClock::wait_for_tick_after(int64_t seen, uint64_t run) {
  std::unique_lock<std::mutex> lock(fire_mutex_);
  // A tick is due within a period; the limit only keeps a stopped clock
  // from holding the demo.
  return fire_cv_.wait_for(lock, period_ * 4, [&] {
    return ticks_fired_.load() != seen || run_.load() != run || !ticking();
  }) && ticking();
}

void LiveClock::hold_to_one_frame_per_period() {
  if (ticking()) {
    // A frame begun and complete at the same tick waits for the next one
    // (the first of a run is begun at its tick 0); one that took longer
    // goes on at once.
    const uint64_t run = run_.load();
    const int64_t begun = run == frame_begun_run_ ? frame_begun_tick_ : 0;
    if (ticks_fired_.load() == begun) wait_for_tick_after(begun, run);
    frame_begun_tick_ = ticks_fired_.load();
    frame_begun_run_ = run_.load();
    return;
  }
  int64_t now_period = period_index(Clock::now());
  if (now_period == last_frame_period_) {
    std::this_thread::sleep_until(period_start(now_period + 1));
    now_period = period_index(Clock::now());
  }
  last_frame_period_ = now_period;
}

void LiveClock::start(TimerRoutine routine) {
  stop();
  held_ = false;
  origin_ = Clock::now();
  last_frame_period_ = -1;
  routine_ = routine;
  ticks_fired_.store(0);
  run_.fetch_add(1);
  pacing_.restart(seconds(origin_), 0.0);
  stop_ = false;
  last_fire_.store((origin_ - epoch_).count());
  ticking_.store(true);
  thread_ = std::thread([this] { timer_loop(); });
}

void LiveClock::start_held(TimerRoutine routine) {
  stop();
  held_routine_ = routine;
  held_ = true;
}

void LiveClock::hold() {
  if (held_ || !routine_) return;
  held_routine_ = routine_;
  stop();
  held_ = true;
}

void LiveClock::resume() {
  if (!held_) return;
  held_ = false;
  start(held_routine_);
}

void LiveClock::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
  routine_ = nullptr;
  {
    std::lock_guard<std::mutex> lock(fire_mutex_);
    ticking_.store(false);
  }
  fire_cv_.notify_all();
}

void LiveClock::timer_loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_) {
    // Every tick that is due fires, however late the wake-up: the clock is
    // caught up, never slowed. With sound a tick is due once the paced
    // clock is nearer to it than to the one before; without sound the
    // pacing clock is the wall clock and a tick is due at its period's start.
    Clock::time_point now = Clock::now();
    const double t = seconds(now);
    const std::optional<double> played = position_(now);
    const bool audio = played.has_value();
    if (audio) pacing_.note_audio(t, *played);
    else if (pacing_.follows_audio()) pacing_.drop_audio(t);
    const double position = pacing_.ticks_at(t);
    const int64_t due = ticks_due(position, audio);
    if (ticks_fired_.load() < due) {
      while (ticks_fired_.load() < due) {
        routine_();
        ticks_fired_.fetch_add(1);
      }
      // The retrace begins: a demo waiting for it draws this tick now.
      {
        std::lock_guard<std::mutex> fired(fire_mutex_);
        last_fire_.store((Clock::now() - epoch_).count());
      }
      fire_cv_.notify_all();
    }
    // Wake when the clock reaches the next tick (its midpoint with sound),
    // and with sound often enough to read the device's position.
    double wait = (static_cast<double>(ticks_fired_.load()) + (audio ? 0.5 : 1.0) - position) / kTicksPerSecond;
    wait = std::clamp(wait, 0.0002, audio ? 0.005 : 0.05);
    const Clock::time_point next =
        now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(wait));
    cv_.wait_until(lock, next, [this] { return stop_; });
  }
}
