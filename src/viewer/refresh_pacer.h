// The pacing of a show drawn once per display refresh (the page: one frame
// after each animation frame): each refresh's measured time goes on the
// refresh grid, the tick drawn is the pacing clock's for the refresh the
// frame goes up at (the one after), and the figures note what was shown.
// Times are seconds on the backend's own monotonic clock, ticks the show's
// (fractional) counted from the clock's origin.
#pragma once

#include <cstdint>
#include <optional>

#include "viewer/pacing_clock.h"
#include "viewer/pacing_figures.h"
#include "viewer/refresh_grid.h"

class RefreshPacer {
 public:
  // The clock stands at `ticks` at `now` (a start, a seek, a resume); the
  // next refresh begins a fresh run of the figures.
  void restart(double now, double ticks);
  // The sound's position (ticks) read at `now`; or no sound (any more).
  void note_audio(double now, double ticks) { clock_.note_audio(now, ticks); }
  void drop_audio(double now) {
    if (clock_.follows_audio()) clock_.drop_audio(now);
  }
  bool follows_audio() const { return clock_.follows_audio(); }

  // A refresh measured at `t`: the frame drawn now goes up at the next one.
  void refresh_began(double t);
  // When a frame drawn by `now` will be seen: the first refresh on the grid
  // still to come (before any refresh, `now`).
  double presentation(double now) const;
  // The tick to draw for that refresh.
  int64_t tick_to_draw(double now);
  // The clock's reading at `t` (fractional ticks).
  double ticks_at(double t) { return clock_.ticks_at(t); }

  // The frame of `tick`, complete at `now`, goes up at the coming refresh;
  // `heard` is where the sound is then (ticks), when there is sound. A
  // pause or a held clock breaks the run instead.
  void shown(double now, int64_t tick, std::optional<double> heard);
  void break_run() { recorder_.break_run(); }
  const PacingFigures& figures() const { return recorder_.figures(); }
  const RefreshGrid& grid() const { return grid_; }

 private:
  RefreshGrid grid_;
  PacingClock clock_;
  PacingRecorder recorder_;
  bool have_refresh_ = false;
  double last_refresh_ = 0;
};
