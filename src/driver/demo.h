// The demo's main routine and its shutdown path.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// The show's music, a data file (read at start-up, as the page may read it
// ahead of a show).
inline constexpr const char* kMusicName = "moonlark.xm";

// Start-up, the timeline, then shutdown. Never returns: it ends through
// exit_program (ProgramExit) or fatal_exit.
[[noreturn]] void demo_main();
struct ShowStart;
// The same, starting the timeline at a scene (see find_show_start).
[[noreturn]] void demo_main_at(const ShowStart& start);
// Releases everything in order and ends the process with exit code 0.
[[noreturn]] void shutdown();
// Adds 1 to ticks. Called by the platform's timer every kTickPeriodClocks
// (platform.h): 70.0019 times per second.
void tick_callback();
void load_scene_data();
// Registers the driver's end-of-frame work with the frame services
// (frame/frame_hooks.h): the seek's bookkeeping and polling, and shutdown
// on Escape. demo_main does it first; so does the test harness.
void attach_frame_hooks();
void allocate_buffers();

// Shutdown's release of the blocks and windows, in its order (scene data, back
// buffer, buffer_b, buffer_c, buffer_s). Also used by the test harness.
void release_shared_buffers();
