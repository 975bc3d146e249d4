// The show's fixed sequence of steps, from the title cards to the end card.
#pragma once

#include <cstddef>
#include <cstdint>

struct TimelineStep {
  const char* name;  // the routine that runs (frame logs, --start)
  void (*run)();
};

extern const TimelineStep timeline[];
extern const size_t timeline_length;

// The precalculations that run at start-up before the display switches.
void run_startup_precalculations();
// Runs the timeline from step `first` to the end.
void run_timeline(size_t first = 0);
// The index of the first step with this name, or timeline_length if none.
size_t find_timeline_step(const char* name);

// Where a show that starts at a scene begins: the first step after the
// previous scene (so the scene's own precalculations and palette steps run),
// and the tick at which that scene begins in a show played from the start.
struct ShowStart {
  size_t first_step = 0;
  int32_t ticks = 0;
  const char* scene = "title_cards";
  // A frame to seek to once the clock runs (a time given to --start), or -1.
  int64_t seek_frame = -1;
};
// False if `name` is not a scene's command-line name (show_chapters in
// driver/show_position.h: title_cards, the *_scene steps, end_card).
bool find_show_start(const char* name, ShowStart* start);
