// What the C++ side asks of the page (page.js supplies the hooks on the
// module object; see web/app.js).
#pragma once

#include <cstdint>

extern "C" {
// Shows the 320x200 RGBA image; `frame` counts the frames presented.
void page_present(const uint8_t* rgba, int32_t frame);
// Suspends the show until the page's next animation frame.
void page_wait_animation_frame();
// Gives the page a turn (pending events, painting) without waiting for a frame.
void page_yield();
// performance.now(), in milliseconds.
double page_now_ms();
// The audio clock (seconds) of the sample being heard now.
double page_audio_time();
// Starts and stops the page's audio callback.
void page_audio_start();
void page_audio_stop();
// Reports progress to the page: frames presented, the show's ticks (-1: the
// clock is not running), and flags: 1 the clock follows the audio, 2 music
// plays.
void page_note_state(int32_t frames, int32_t ticks, int32_t flags);
}
