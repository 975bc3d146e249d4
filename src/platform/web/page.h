// What the C++ side asks of the page (page.cpp forwards each to a hook that
// web/show.js puts on the module object).
#pragma once

#include <cstdint>

extern "C" {
// Shows the 320x200 RGBA image; `frame` counts the frames presented.
void page_present(const uint8_t* rgba, int32_t frame);
// Suspends the show until the page's next animation frame; returns its
// timestamp (performance.now()'s clock, ms).
double page_wait_animation_frame();
// Suspends the show until the viewer does something (a key, the control bar)
// or `timeout_ms` has passed: the wait of a paused show, which costs nothing.
void page_wait_viewer(double timeout_ms);
// Gives the page a turn (pending events, painting) without waiting for a frame.
void page_yield();
// performance.now(), in milliseconds.
double page_now_ms();
// The sound: a stream of stereo frames handed to the page's audio worklet.
// page_audio_restart drops what is queued and starts a new stream; pushes
// append to it; page_audio_position is the frame of the stream being heard
// now (-1 while the worklet has not reported on this stream yet).
void page_audio_restart();
void page_audio_push(const int16_t* samples, int32_t frames);
double page_audio_position();
// 1 once the page's sound output runs (its AudioContext is running), 0 while
// it has not started or resumed yet (Firefox without a sound output never
// gets there).
int32_t page_audio_running();
// Starts and stops the page's sound output.
void page_audio_start();
void page_audio_stop();
// Reports progress to the page: frames presented, the show's ticks (-1: the
// clock is not running), the position shown (a frame of a whole show, -1
// before the first), and flags: 1 the clock follows the audio, 2 music
// plays, 4 paused, 8 the clock runs on the wall clock until the sound
// output runs (a bridge).
void page_note_state(int32_t frames, int32_t ticks, int32_t position, int32_t flags);
// The pacing figures: refreshes while playing, those that showed a tick
// again or stepped over one, the largest gap between refreshes (ms), and the
// largest distance of the tick shown from the sound (ticks; -1: no sound heard
// yet to compare with).
void page_note_pacing(int32_t refreshes, int32_t repeats, int32_t skips, double largest_gap_ms,
                      double largest_audio_distance);
// ?blend, before each frame presented: the places in the show of the two
// frames mixed (`older` -1 when the frame shows whole), the newer one's
// weight in 256ths (256: whole), and the display's refresh rate as the
// pacing measured it (Hz; 0 while not yet known) with whether mixing helps
// there (0 on a multiple of 70 Hz), and the newer frame's pixels while the
// page shows a mix (null otherwise): a screenshot saves them, never the mix.
// They stay as they are until the show draws again, after the next
// animation frame.
void page_note_blend(int32_t older, int32_t newer, int32_t steps, double refresh_hz, int32_t helps,
                     const uint8_t* whole);
// The viewer paused (1) or resumed (0) at `position`: the page suspends or
// resumes its sound and writes the moment into its address.
void page_note_paused(int32_t paused, int32_t position);
}
