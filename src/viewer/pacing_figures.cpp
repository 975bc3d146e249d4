#include "viewer/pacing_figures.h"

#include <cmath>

void PacingRecorder::refresh(double t, int64_t tick, std::optional<double> heard, double period) {
  ++figures_.refreshes;
  if (have_previous_ && period > 0) {
    const int64_t between = std::llround((t - previous_time_) / period) - 1;
    if (between > 0) {
      figures_.refreshes += between;
      figures_.repeats += between;
    }
  }
  if (have_previous_) {
    const int64_t step = tick - previous_tick_;
    if (step == 0) ++figures_.repeats;
    if (step > 1) ++figures_.skips;
    const double gap_ms = (t - previous_time_) * 1000.0;
    if (gap_ms > figures_.largest_gap_ms) figures_.largest_gap_ms = gap_ms;
  }
  if (heard) {
    figures_.audio_compared = true;
    // The tick on screen stands for the stretch [tick, tick + 1) of the
    // show: the distance is how far the sound is outside it.
    const double k = static_cast<double>(tick);
    const double distance = *heard < k ? k - *heard : *heard >= k + 1 ? *heard - (k + 1) : 0.0;
    if (distance > figures_.largest_audio_distance) figures_.largest_audio_distance = distance;
  }
  have_previous_ = true;
  previous_tick_ = tick;
  previous_time_ = t;
}
