// What the viewer saw of the pacing: at each refresh the tick on screen,
// and how far it was from the sound. --stats prints these, the page keeps
// them in its state.
#pragma once

#include <cstdint>
#include <optional>

struct PacingFigures {
  int64_t refreshes = 0;   // refreshes counted while the show played
  int64_t repeats = 0;     // refreshes that showed the tick before them again
  int64_t skips = 0;       // refreshes that stepped over one tick or more
  double largest_gap_ms = 0;   // the longest time between two refreshes
  double largest_audio_distance = 0;  // ticks the sound was outside the tick shown
  bool audio_compared = false;  // some refresh had the sound's position to compare with
};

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
  double previous_time_ = 0;
};
