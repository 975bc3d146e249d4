// The entry points the page calls. A show runs inside moonlark_play or
// moonlark_play_offline (called asynchronously: the show suspends at every
// frame) and returns its exit code when it ends.
#include <emscripten.h>

#include <cstdio>
#include <cstring>

#include "app/show_runner.h"
#include "driver/position_text.h"
#include "driver/show_position.h"
#include "driver/timeline.h"
#include "platform/offline/offline_backend.h"
#include "platform/web/page.h"
#include "platform/web/web_backend.h"

namespace {

WebBackend* live_backend = nullptr;

// The page's frames between two turns it gets while an offline show runs.
constexpr int64_t kOfflineFramesPerTurn = 200;

}  // namespace

extern "C" {

// 1 if `scene` is a scene the show can start at.
EMSCRIPTEN_KEEPALIVE int moonlark_has_scene(const char* scene) {
  ShowStart start;
  return find_show_start(scene, &start) ? 1 : 0;
}

// The tick (= frame of a whole offline show) at which a scene begins; -1 if
// it is not a scene.
EMSCRIPTEN_KEEPALIVE int moonlark_scene_entry(const char* scene) {
  ShowStart start;
  return find_show_start(scene, &start) ? start.ticks : -1;
}

// A position in the address (?frame=), read as the command line reads one
// (driver/position_text.h: a frame number, 12.5s, 1:05 or a scene): its frame,
// or -1 when it is not a position, -2 before the start, -3 past the end.
EMSCRIPTEN_KEEPALIVE int moonlark_frame_at(const char* text) {
  int64_t frame = 0;
  if (!read_show_position(text, BareNumber::kFrame, false, &frame).empty()) return -1;
  if (frame < 0) return -2;
  if (frame >= kShowFrames) return -3;
  return static_cast<int>(frame);
}

// Plays the show from `scene` on the page's clock and audio. Returns the
// exit code; -1 for an unknown scene.
EMSCRIPTEN_KEEPALIVE int moonlark_play(const char* scene, int sound) {
  ShowStart start;
  if (!find_show_start(scene, &start)) return -1;
  WebBackend backend(sound != 0);
  live_backend = &backend;
  int code = run_show_at(backend, start);
  live_backend = nullptr;
  return code;
}

// Runs the show from `scene` on the offline clock (one tick per frame, no
// sound) and shows frame `frame`, numbered as in a whole offline show (the
// scene's first frame has the number of its entry tick). Returns the exit
// code, -1 for an unknown scene, -2 for a frame before the scene.
EMSCRIPTEN_KEEPALIVE int moonlark_play_offline(const char* scene, int frame) {
  ShowStart start;
  if (!find_show_start(scene, &start)) return -1;
  if (frame < start.ticks) return -2;
  const int64_t local = frame - start.ticks;
  OfflineBackend backend;
  backend.set_quiet(true);
  backend.on_frame = [&](const OfflineFrame& f) {
    if (f.index == local) {
      static uint8_t rgba[64000 * 4];
      frame_to_rgba(f.screen, *f.dac, rgba);
      page_present(rgba, static_cast<int32_t>(f.index + start.ticks));
    } else if (f.index % kOfflineFramesPerTurn == 0) {
      page_note_state(static_cast<int32_t>(f.index + start.ticks), f.ticks, 0);
      page_yield();
    }
  };
  // The show ends through its shutdown once the frame asked for is shown.
  return run_offline_show(backend, start, [local](int64_t f) { return f >= local; });
}

EMSCRIPTEN_KEEPALIVE void moonlark_key(int code) {
  if (live_backend) live_backend->key_event(static_cast<uint8_t>(code));
}

// Interleaved signed 16-bit stereo frames for the audio callback; silence when
// no show plays.
EMSCRIPTEN_KEEPALIVE const int16_t* moonlark_audio(int frames, double playback_time) {
  static int16_t silence[2 * 16384];
  if (!live_backend) return silence;
  return live_backend->render_audio(frames, playback_time);
}

}  // extern "C"
