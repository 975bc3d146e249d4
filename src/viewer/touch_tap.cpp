#include "viewer/touch_tap.h"

#include <cmath>

bool is_tap(double dx, double dy, double held_ms) {
  // A NaN (a position the platform could not give) is no tap.
  if (!(held_ms >= 0 && held_ms <= kTapMilliseconds)) return false;
  const double distance = std::hypot(dx, dy);
  return distance <= kTapSlop;
}
