// The small routines every scene loop shares.
#pragma once

#include <cstdint>

// Leaves the show if Escape is down; otherwise returns at once. Every scene
// loop calls it once per frame: it also marks the frame complete, and runs
// the hooks the driver registers (frame/frame_hooks.h).
void check_escape();
// Waits for the vertical retrace; returns at once while one is in progress.
void wait_retrace();
// Shows main_palette faded toward white (level > 0) or black (level < 0) on
// DAC colours 0..163, after a retrace wait. Levels beyond +-31 count as +-31.
void set_brightness(int32_t level);
// Sets all 64000 bytes of screen to 0.
void clear_screen();
