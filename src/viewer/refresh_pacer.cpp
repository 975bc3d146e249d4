#include "viewer/refresh_pacer.h"

void RefreshPacer::restart(double now, double ticks) {
  clock_.restart(now, ticks);
  recorder_.break_run();
  // Refreshes before the restart belong to a paused or hidden page: the
  // grid is fitted afresh.
  grid_.clear();
  have_refresh_ = false;
}

void RefreshPacer::refresh_began(double t) {
  grid_.note(t);
  have_refresh_ = true;
  last_refresh_ = t;
}

double RefreshPacer::presentation(double fallback) const {
  if (!have_refresh_) return fallback;
  // Until the grid knows the period, a 60 Hz display is the likeliest.
  return grid_.period() > 0 ? grid_.next() : last_refresh_ + 1.0 / 60;
}

int64_t RefreshPacer::tick_to_draw(double fallback) { return clock_.tick_for(presentation(fallback)); }

void RefreshPacer::shown(int64_t tick, std::optional<double> heard) {
  if (!have_refresh_) return;
  recorder_.refresh(presentation(last_refresh_), tick, heard, grid_.period());
}
