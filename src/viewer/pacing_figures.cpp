/*
 * Tallies, refresh by refresh, how evenly ticks follow one another on screen, and puts the tally
 * into words. A tick's run of refreshes enters the counts only when a higher tick replaces it, so
 * the run still open is kept in the recorder and not in the figures. Breaking the run therefore
 * leaves the open one uncounted.
 */
#include "viewer/pacing_figures.h"

#include <algorithm>
#include <cmath>

namespace {

void count_tick(PacingFigures& f, int64_t refreshes) {
  ++f.ticks_by_refreshes[static_cast<size_t>(std::min<int64_t>(refreshes, PacingFigures::kMostCounted))];
}

std::string refreshes_word(int k) {
  return std::to_string(k) + (k == PacingFigures::kMostCounted ? " or more" : "") +
         (k == 1 ? " refresh" : " refreshes");
}

}  // namespace

std::string ticks_by_refreshes_text(const PacingFigures& f) {
  const auto& n = f.ticks_by_refreshes;
  int kinds = 0, only = 0;
  for (int k = 1; k <= PacingFigures::kMostCounted; ++k)
    if (n[k] > 0) {
      ++kinds;
      only = k;
    }
  if (kinds == 0 && n[0] == 0) return "";
  if (kinds == 1 && n[0] == 0)
    return "every tick on screen for " + refreshes_word(only) + " (" + std::to_string(n[only]) + " ticks)";
  std::string text;
  for (int k = 1; k <= PacingFigures::kMostCounted; ++k) {
    if (n[k] == 0) continue;
    text += text.empty() ? "ticks on screen for " + refreshes_word(k) : ", for " + refreshes_word(k);
    text += ": " + std::to_string(n[k]);
  }
  if (n[0] > 0) text += (text.empty() ? "" : "; ") + std::string("stepped over: ") + std::to_string(n[0]);
  return text;
}

void PacingRecorder::refresh(double t, int64_t tick, std::optional<double> heard, double period) {
  ++figures_.refreshes;
  if (have_previous_ && period > 0) {
    // With a period of 0.01 s and 0.03 s since the last call, the rounding gives 3, so two
    // refreshes went by unseen. They must join the previous tick's run here, before the code below
    // may close it.
    const int64_t between = std::llround((t - previous_time_) / period) - 1;
    if (between > 0) {
      figures_.refreshes += between;
      figures_.repeats += between;
      previous_tick_refreshes_ += between;
    }
  }
  if (have_previous_) {
    // A tick lower than the one before gives a negative step: neither a repeat nor a skip, and the
    // run it ends is not counted.
    const int64_t step = tick - previous_tick_;
    if (step == 0) ++figures_.repeats;
    if (step > 1) ++figures_.skips;
    if (step > 0) {
      count_tick(figures_, previous_tick_refreshes_);
      // Going from tick 10 to 13 is one skip but adds two here, for 11 and 12.
      figures_.ticks_by_refreshes[0] += step - 1;  // the ticks stepped over
    }
    const double gap_ms = (t - previous_time_) * 1000.0;
    if (gap_ms > figures_.largest_gap_ms) figures_.largest_gap_ms = gap_ms;
  }
  if (heard) {
    figures_.audio_compared = true;
    // The tick on screen stands for the stretch [tick, tick + 1) of the
    // show: the distance is how far the sound is outside it.
    const double k = static_cast<double>(tick);
    // For tick 10, a sound at 9.5 is 0.5 away, at 10.7 it is 0 and at 11.25 it is 0.25.
    const double distance = *heard < k ? k - *heard : *heard >= k + 1 ? *heard - (k + 1) : 0.0;
    if (distance > figures_.largest_audio_distance) figures_.largest_audio_distance = distance;
  }
  previous_tick_refreshes_ = have_previous_ && tick == previous_tick_ ? previous_tick_refreshes_ + 1 : 1;
  have_previous_ = true;
  previous_tick_ = tick;
  previous_time_ = t;
}
