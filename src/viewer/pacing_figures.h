// What the viewer saw of the pacing: at each refresh the tick on screen,
// and how far it was from the sound. --stats prints these, the page keeps
// them in its state.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

struct PacingFigures {
  int64_t refreshes = 0;   // refreshes counted while the show played
  int64_t repeats = 0;     // refreshes that showed the tick before them again
  int64_t skips = 0;       // refreshes that stepped over one tick or more
  double largest_gap_ms = 0;   // the longest time between two refreshes
  double largest_audio_distance = 0;  // ticks the sound was outside the tick shown
  bool audio_compared = false;  // some refresh had the sound's position to compare with
  // How many ticks were on screen for 0 (stepped over), 1, 2, ... refreshes,
  // the last entry for that many or more: one entry alone, not 0, is the
  // even pacing of a display at a multiple of 70 Hz. Only ticks seen whole
  // count (not the one a pause, a seek or the end cut short).
  static constexpr int kMostCounted = 5;
  std::array<int64_t, kMostCounted + 1> ticks_by_refreshes{};
};

// The counts of ticks_by_refreshes in words, for --stats: "every tick on
// screen for 2 refreshes (139 ticks)", or "ticks on screen for 1 refresh:
// 112, for 2: 278; stepped over: 3"; "" before any tick was counted.
std::string ticks_by_refreshes_text(const PacingFigures& figures);

class PacingRecorder {
 public:
  // The next refresh starts a fresh run: a pause, a seek or the end card's
  // reset of the clock is neither a repeat nor a skip.
  void break_run() { have_previous_ = false; }
  // A refresh at `t` seconds showed `tick`; `heard` is the sound's position
  // at `t` in ticks, when there is sound. With the display's `period` known
  // (seconds), a caller that sees only the refreshes on which a new frame
  // went up (the window) counts the ones between as showing the tick again.
  void refresh(double t, int64_t tick, std::optional<double> heard, double period = 0);
  const PacingFigures& figures() const { return figures_; }

 private:
  PacingFigures figures_;
  bool have_previous_ = false;
  int64_t previous_tick_ = 0;
  int64_t previous_tick_refreshes_ = 0;  // refreshes the tick before has shown so far
  double previous_time_ = 0;
};
