// Seeking: putting the show at any frame, exactly as a whole show played
// from the start draws it (`moonlark frames`), with the music in step.
//
// The scenes draw each frame from `ticks`, but a few steps carry state from
// frame to frame or from scene to scene: the DAC colours a scene leaves to
// the next one, the rows of the screen outside the band, the greetings
// caption that the ripple scene removes, the end card's music volume and its
// two resets of `ticks`. So a seek never jumps into a running scene: it
// unwinds the scene (SeekRequest), restarts the timeline at the steps that
// prepare the target's scene, and replays the frames before the target
// offline (drawn, never shown, one tick each, no waiting) until the next
// frame drawn is the target. A scene whose frames depend on `ticks` alone is
// entered a few ticks before the target (its finished stretches each run one
// pass, as when a scene is entered late); the others replay from their first
// frame (see seek_entry_frame).
//
// How a backend takes part (platform.h, "the viewer's controls"):
// - platform_take_seek: the backend returns the frame the viewer asked for
//   (a key, the timeline under the mouse, a test). check_escape asks once per
//   shown frame, after platform_frame_complete, so a paused backend that
//   holds the demo inside platform_frame_complete returns from it when a
//   seek or a frame step arrives.
// - platform_hold_clock: called when a seek starts. The timer routine stops
//   being called and the music stops advancing. Replayed frames never reach
//   platform_frame_complete, and the retrace wait returns at once.
// - platform_resume_clock(frame): the next frame drawn is `frame` and ticks
//   already holds its value. The backend moves the music to that frame's
//   time (XmPlayer::seek) and counts ticks on from there, unless the viewer
//   has paused, in which case it keeps the clock held until resumed.
// - platform_show_position(frame): told before every shown frame, for the
//   overlay's time and for relative seeks (5 s forward, next scene).
// A frame step forward while the clock is held costs one frame: when the
// state on screen is exact and the target is the next frame, ticks advances
// by one and the scene simply draws it.
#pragma once

#include <cstddef>
#include <cstdint>

// Thrown by check_escape to leave the running scene, caught by the driver,
// which restarts the timeline for the target frame.
struct SeekRequest {
  int64_t frame;
};

// Prepares a seek to `frame` (clamped to the show): holds the platform's
// clock, sets ticks and the music volume, and returns the timeline step to
// run from. The frames before the target are then replayed without being
// shown, and the platform's clock resumes at the target.
size_t begin_seek(int64_t frame);

// The first frame a seek to `frame` draws: the frame itself's chapter start
// for scenes that carry state, a few frames before it for the others.
int64_t seek_entry_frame(int64_t frame);
// True for the scenes that must be replayed from their first frame.
bool chapter_needs_replay(size_t chapter);

// The frame services' hooks (frame/frame_hooks.h; attach_frame_hooks).
// check_escape's first call: counts the frame; true if it was a replayed
// frame, which is not shown (ticks has advanced to the next one).
bool seek_frame_drawn();
// check_escape's last call: takes the viewer's seek, if any. Throws
// SeekRequest, or steps one frame on when that is exact.
void seek_poll();
// True while frames are being replayed (the retrace wait returns at once).
bool seek_replaying();

// The timeline tells the seek core which step runs (run_timeline).
void seek_note_step(size_t step);
// The driver's timer routine counts here, so the core knows when the clock
// has moved ticks since the state was last exact.
void seek_note_clock_tick();
// Keeps the state start-up leaves (the first chapter's entry state); demo_main
// calls it just before the timeline runs.
void seek_capture_startup();
// Back to a show started from the top (demo_main does this at start-up).
void seek_reset();
