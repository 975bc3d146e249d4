// Turns a score into a module: builds the instruments, lays the sections'
// bars out as one pattern per bar, writes the echo channels, and sets each
// section's tempo so that it ends on its target tick.
#pragma once

#include <string>
#include <vector>

#include "score.h"
#include "xm_module.h"

namespace xmc {

// The show's clock: 1,193,182 Hz / 17045.
inline constexpr double kShowTicksPerSecond = 1193182.0 / 17045.0;

// The show's player (libxmp at 44100 Hz) plays each tick as a whole number of
// samples, 44100 * 2.5 / BPM rounded down.
inline constexpr int kPlayerRate = 44100;
inline double player_tick_seconds(int bpm) {
  return static_cast<double>(kPlayerRate * 5 / 2 / bpm) / kPlayerRate;
}

struct SectionPlan {
  std::string name;
  int first_order = 0;
  int bars = 0;
  int bpm = 0;
  int extra_ticks = 0;  // ticks added (or removed) on the section's last free rows
  int second_bpm = 0;   // non-zero: the BPM from row `second_bpm_row` of the section on
  int second_bpm_row = 0;
};

struct Arrangement {
  XmModule module;
  std::vector<SectionPlan> sections;
};

// Throws std::runtime_error naming the section, bar or part at fault.
Arrangement arrange(const Score& score);

}  // namespace xmc
