// The live window's 70 Hz clock and virtual retrace. A timer thread calls the
// driver's routine once for every tick that is due. Ticks come from the
// pacing clock (viewer/pacing_clock.h): the wall clock, periods of 17045 /
// 1,193,182 s from the moment the routine was installed, corrected slowly
// toward the audio device's playback position while the music plays, so
// they come evenly however the device's position arrives and stay within a
// tick of what is heard.
#pragma once

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/live/live_audio.h"
#include "platform/platform.h"
#include "viewer/pacing_clock.h"

class LiveClock {
 public:
  using Clock = std::chrono::steady_clock;

  // Where the music's playback has got to by a moment, in ticks (fractional),
  // or nothing while no music plays (the clock then follows the wall clock).
  using PlaybackPosition = std::function<std::optional<double>(Clock::time_point now)>;

  // Follows `audio` while its music plays.
  explicit LiveClock(const LiveAudio& audio);
  // Follows `position` (a test gives a known one).
  explicit LiveClock(PlaybackPosition position);
  ~LiveClock() { stop(); }
  LiveClock(const LiveClock&) = delete;
  LiveClock& operator=(const LiveClock&) = delete;

  // Restarts the clock from now and calls `routine` on the timer thread for
  // every tick due from here on.
  void start(TimerRoutine routine);
  // Stops the timer thread; safe to call twice.
  void stop();
  // Installs `routine` with the ticks held, as hold() leaves them: none
  // fires until resume() starts the clock from then. A show started paused
  // installs its clock so, and its first frame is the one it starts at
  // however long the demo takes to draw it.
  void start_held(TimerRoutine routine);
  // Stops the ticks for a pause or a seek, keeping the routine; resume()
  // starts them again from now, the next tick one period (or, with music,
  // half a tick of sound) later.
  void hold();
  void resume();
  bool held() const { return held_; }
  int64_t ticks_fired() const { return ticks_fired_.load(); }
  // When the latest tick fired (the start, before the first).
  Clock::time_point last_fire_time() const { return epoch_ + Clock::duration(last_fire_.load()); }
  // Counts the starts and resumes: ticks fired in one run are counted from
  // zero, so figures compare ticks of the same run only.
  uint64_t run() const { return run_.load(); }

  // The ticks due when the paced clock reads `clock_ticks`: with sound, a
  // tick is due once the clock is nearer to it than to the one before (10.4
  // ticks played: 10; 10.6: 11); without sound, at its period's start.
  static int64_t ticks_due(double clock_ticks, bool with_sound) {
    return static_cast<int64_t>(std::floor(with_sound ? clock_ticks + 0.5 : clock_ticks));
  }

  // The virtual retrace (demo thread): while the ticks run, the first 1.2
  // ms after each tick fires, so a frame drawn after the retrace is drawn
  // for the tick just fired, never for the one before it; while they are
  // held, the first 1.2 ms of every period of the wall clock.
  bool in_retrace();
  // Waits for the next tick (or, held, the next period): the retrace the
  // caller then reads is on, however late the wake-up.
  void idle_until_retrace();
  // Called once per complete frame: a frame begun and complete at the same
  // tick waits for the next tick, so loops that never wait for the
  // retrace do not burn a core.
  void hold_to_one_frame_per_period();

 private:
  int64_t period_index(Clock::time_point t) const;
  // Waits (at most a few periods) until a tick fires after `seen` or the
  // clock restarts; true when one did.
  bool wait_for_tick_after(int64_t seen, uint64_t run);
  bool ticking() const { return ticking_.load(); }
  Clock::time_point period_start(int64_t index) const;

  void timer_loop();
  double seconds(Clock::time_point t) const { return std::chrono::duration<double>(t - epoch_).count(); }

  const PlaybackPosition position_;
  Clock::duration period_;
  Clock::time_point origin_;
  int64_t last_frame_period_ = -1;
  int64_t frame_begun_tick_ = 0;      // demo thread: the tick the frame being drawn was begun at
  uint64_t frame_begun_run_ = 0;
  bool retrace_owed_ = false;         // demo thread: woken by a tick, its retrace not yet read
  std::atomic<bool> ticking_{false};  // the timer thread fires ticks
  std::atomic<Clock::rep> last_fire_{0};  // when the latest tick fired (since the epoch)
  std::mutex fire_mutex_;
  std::condition_variable fire_cv_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool stop_ = false;
  TimerRoutine routine_ = nullptr;
  TimerRoutine held_routine_ = nullptr;
  std::atomic<bool> held_{false};
  std::atomic<int64_t> ticks_fired_{0};
  std::atomic<uint64_t> run_{0};
  const Clock::time_point epoch_ = Clock::now();
  PacingClock pacing_;  // the timer thread's, reset by start()
};
