// The show's fixed sequence of steps, from the title cards to the end card.
#pragma once

#include <cstddef>

struct TimelineStep {
  const char* name;  // the routine that runs (frame logs, --start)
  void (*run)();
  bool built;        // false: a black stand-in until the scene exists
};

extern const TimelineStep timeline[];
extern const size_t timeline_length;

// The precalculations that run at start-up before the display switches.
void run_startup_precalculations();
// Runs the timeline from step `first` to the end.
void run_timeline(size_t first = 0);
// The index of the first step with this name, or timeline_length if none.
size_t find_timeline_step(const char* name);
