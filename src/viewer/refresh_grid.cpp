#include "viewer/refresh_grid.h"

#include <algorithm>
#include <cmath>

namespace {

// A gap this long is no refresh rhythm: a pause, a hidden page, a stall.
constexpr double kLongestGap = 0.25;
// A refresh further than this share of a period from the grid means the
// rate changed (another display, a mode switch): the grid starts again.
constexpr double kOffGrid = 0.35;

}  // namespace

void RefreshGrid::clear() {
  count_ = 0;
  head_ = 0;
  period_ = 0;
  last_ = 0;
}

void RefreshGrid::note(double t) {
  const double gap = t - last_measured_;
  if (count_ > 0 && (gap <= 0 || gap > kLongestGap)) clear();
  if (count_ == 0) {
    last_index_ = 0;
  } else if (count_ < kFitFrom) {
    // Before the fit every refresh is the next one: a single gap (two
    // animation frames a millisecond apart on a busy machine) is no period
    // to count missed refreshes by.
    period_ = gap;
    last_index_ += 1;
  } else {
    // A refresh the caller missed (a slow frame) still counts on the grid.
    const int64_t steps = std::max<int64_t>(1, std::llround(gap / period_));
    const double predicted = last_ + static_cast<double>(steps) * period_;
    if (count_ >= kFitFrom && std::fabs(t - predicted) > kOffGrid * period_) {
      clear();
      note(t);
      return;
    }
    last_index_ += steps;
  }
  times_[head_] = t;
  index_[head_] = last_index_;
  head_ = (head_ + 1) % kSpan;
  if (count_ < kSpan) ++count_;
  last_measured_ = t;
  last_ = t;
  if (count_ >= kFitFrom) refit();
}

void RefreshGrid::refit() {
  // Least squares t = a + b * index over the refreshes kept, with index and
  // time taken relative to the newest so the sums stay small.
  double sn = 0, st = 0, snn = 0, snt = 0;
  for (int i = 0; i < count_; ++i) {
    const double n = static_cast<double>(index_[i] - last_index_);
    const double t = times_[i] - last_measured_;
    sn += n;
    st += t;
    snn += n * n;
    snt += n * t;
  }
  const double k = static_cast<double>(count_);
  const double det = k * snn - sn * sn;
  if (det <= 0) return;
  const double b = (k * snt - sn * st) / det;
  const double a = (st - b * sn) / k;
  if (b <= 0) return;
  period_ = b;
  last_ = last_measured_ + a;
}
