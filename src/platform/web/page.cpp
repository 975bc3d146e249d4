// The page hooks behind page.h. Each forwards to a function that web/show.js
// puts on the module object before the module starts.
#include "platform/web/page.h"

#include <emscripten.h>

// Pointers arrive as byte offsets into the module's memory; 256000 is 320 x 200 x 4. subarray
// gives a view, not a copy, so its pixels change when the caller draws the next frame into the
// same buffer.
EM_JS(void, page_present, (const uint8_t* rgba, int32_t frame), {
  Module["moonlarkPresent"](HEAPU8.subarray(rgba, rgba + 256000), frame);
});

// The waits suspend the show (asyncify) until the promise settles. They are
// imported under their own names, so page.h's functions wrap them.
EM_ASYNC_JS(double, js_wait_animation_frame, (), {
  return await new Promise(function(resolve) { requestAnimationFrame(resolve); });
});

EM_ASYNC_JS(void, js_wait_viewer, (double timeout_ms), {
  await Module["moonlarkWaitViewer"](timeout_ms);
});

// A timer, because a promise already resolved would continue as a microtask, before the page
// handles events or paints.
EM_ASYNC_JS(void, js_yield, (), {
  await new Promise(function(resolve) { setTimeout(resolve, 0); });
});

double page_wait_animation_frame() { return js_wait_animation_frame(); }
void page_wait_viewer(double timeout_ms) { js_wait_viewer(timeout_ms); }
void page_yield() { js_yield(); }

EM_JS(double, page_now_ms, (), { return performance.now(); });

EM_JS(void, page_audio_restart, (), { Module["moonlarkAudioRestart"](); });

// HEAP16 is indexed in 16-bit units, hence the halved address, and each frame holds two samples:
// address 4096 with 2048 frames gives the range 2048 to 6144. The view holds this chunk only until
// feed_audio renders the next one into the same buffer.
EM_JS(void, page_audio_push, (const int16_t* samples, int32_t frames), {
  Module["moonlarkAudioPush"](HEAP16.subarray(samples >> 1, (samples >> 1) + 2 * frames));
});

EM_JS(double, page_audio_position, (), { return Module["moonlarkAudioPosition"](); });

EM_JS(int32_t, page_audio_running, (), { return Module["moonlarkAudioRunning"]() ? 1 : 0; });

EM_JS(void, page_audio_start, (), { Module["moonlarkAudioStart"](); });

EM_JS(void, page_audio_stop, (), { Module["moonlarkAudioStop"](); });

EM_JS(void, page_note_state, (int32_t frames, int32_t ticks, int32_t position, int32_t flags), {
  Module["moonlarkState"](frames, ticks, position, flags);
});

EM_JS(void, page_note_pacing, (int32_t refreshes, int32_t repeats, int32_t skips, double largest_gap_ms,
                              double largest_audio_distance), {
  Module["moonlarkPacing"](refreshes, repeats, skips, largest_gap_ms, largest_audio_distance);
});

// `whole` is passed as a function, so the view is made when the page asks for it and reads the
// memory as it is then; a null pointer becomes a JavaScript null.
EM_JS(void, page_note_blend, (int32_t older, int32_t newer, int32_t steps, double refresh_hz, int32_t helps,
                             const uint8_t* whole), {
  Module["moonlarkBlend"](older, newer, steps, refresh_hz, helps != 0,
                          whole ? function() { return HEAPU8.subarray(whole, whole + 256000); } : null);
});

EM_JS(void, page_note_paused, (int32_t paused, int32_t position), {
  Module["moonlarkPaused"](paused != 0, position);
});
