// The display's refreshes as a regular grid fitted to their measured times.
// A refresh's timestamp (the page's animation-frame time, the moment the
// window's swap returned) carries a millisecond or so of jitter; the tick
// shown at a refresh is chosen for the grid's time instead, so that jitter
// never decides between two ticks. Times are seconds on the backend's own
// monotonic clock.
#pragma once

#include <cstdint>

class RefreshGrid {
 public:
  // Forgets every refresh (a pause, a hidden page, another display).
  void clear();
  // A refresh measured at `t`.
  void note(double t);
  // The refresh period, once two refreshes have been seen (else 0).
  double period() const { return period_; }
  // True once the period comes from the fit, not from one gap.
  bool fitted() const { return count_ >= kFitFrom && period_ > 0; }
  // The grid's time of the last refresh noted (its measured time until the
  // fit has enough points), and of the one after it.
  double last() const { return last_; }
  double next() const { return last_ + period_; }

 private:
  static constexpr int kSpan = 64;   // refreshes in the fit
  static constexpr int kFitFrom = 6; // refreshes before the fit is used

  void refit();

  double times_[kSpan] = {};
  int64_t index_[kSpan] = {};
  int count_ = 0;
  int head_ = 0;  // where the next refresh goes
  int64_t last_index_ = 0;
  double last_measured_ = 0;
  double period_ = 0;
  double last_ = 0;
};
