#include "viewer/refresh_pacer.h"

#include <cmath>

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

double RefreshPacer::presentation(double now) const {
  if (!have_refresh_) return now;
  // Until the grid has its fit, a 60 Hz display is the likeliest.
  const double period = grid_.fitted() ? grid_.period() : 1.0 / 60;
  double next = grid_.fitted() ? grid_.next() : last_refresh_ + period;
  // A frame that took longer than a refresh (a scene's start) goes up at
  // the first refresh still to come.
  if (next < now) next += std::ceil((now - next) / period) * period;
  return next;
}

int64_t RefreshPacer::tick_to_draw(double now) { return clock_.tick_for(presentation(now)); }

void RefreshPacer::shown(double now, int64_t tick, std::optional<double> heard) {
  if (!have_refresh_) return;
  // Refreshes the show missed count as the tick before shown again, once
  // the period is known from the fit (one gap could be any length).
  recorder_.refresh(presentation(now), tick, heard, grid_.fitted() ? grid_.period() : 0.0);
}
