// The entry points the page calls. A show runs inside moonlark_play or
// moonlark_play_offline (called asynchronously: the show suspends at every
// frame) and returns its exit code when it ends.
#include <emscripten.h>

#include <algorithm>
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

// The longest text an entry point takes (a scene's name, a time, a frame
// number are far shorter). The page refuses a longer parameter before it
// calls us; one that comes all the same is refused here, never read further.
constexpr size_t kLongestText = 64;
bool too_long(const char* text) { return !text || strnlen(text, kLongestText + 1) > kLongestText; }

}  // namespace

extern "C" {

// 1 if `scene` is a scene the show can start at.
EMSCRIPTEN_KEEPALIVE int moonlark_has_scene(const char* scene) {
  if (too_long(scene)) return 0;
  ShowStart start;
  return find_show_start(scene, &start) ? 1 : 0;
}

// The tick (= frame of a whole offline show) at which a scene begins; -1 if
// it is not a scene.
EMSCRIPTEN_KEEPALIVE int moonlark_scene_entry(const char* scene) {
  if (too_long(scene)) return -1;
  ShowStart start;
  return find_show_start(scene, &start) ? start.ticks : -1;
}

// A position in the address (?frame=), read as the command line reads one
// (driver/position_text.h: a frame number, 12.5s, 1:05 or a scene): its frame,
// or -1 when it is not a position, -2 before the start, -3 past the end.
EMSCRIPTEN_KEEPALIVE int moonlark_frame_at(const char* text) {
  if (too_long(text)) return -1;
  int64_t frame = 0;
  if (!read_show_position(text, BareNumber::kFrame, false, &frame).empty()) return -1;
  if (frame < 0) return -2;
  if (frame >= kShowFrames) return -3;
  return static_cast<int>(frame);
}

// Plays the show from `scene` on the page's clock and audio; with
// `seek_frame` >= 0 it goes to that frame of the show as soon as the clock
// runs, and with `paused` it holds there. Returns the exit code; -1 for an
// unknown scene.
EMSCRIPTEN_KEEPALIVE int moonlark_play(const char* scene, int sound, int seek_frame, int paused) {
  ShowStart start;
  if (too_long(scene) || !find_show_start(scene, &start)) return -1;
  if (seek_frame >= 0) start.seek_frame = seek_frame;
  WebBackend backend(sound != 0);
  backend.set_paused(paused != 0);
  live_backend = &backend;
  int code = run_show_at(backend, start);
  live_backend = nullptr;
  return code;
}

// A time in the address (?t=), read as `record --from` reads one
// (driver/position_text.h): seconds (65.25), m:ss (1:05), 12.5s or a scene.
// Its frame, -1 when it is not a time, -2 before the start, -3 past the end.
EMSCRIPTEN_KEEPALIVE int moonlark_time_at(const char* text) {
  if (too_long(text)) return -1;
  int64_t frame = 0;
  if (!read_show_position(text, BareNumber::kSeconds, false, &frame).empty()) return -1;
  if (frame < 0) return -2;
  if (frame >= kShowFrames) return -3;
  return static_cast<int>(frame);
}

// The show's frames and chapters, for the control bar.
EMSCRIPTEN_KEEPALIVE int moonlark_show_frames() { return static_cast<int>(kShowFrames); }
EMSCRIPTEN_KEEPALIVE int moonlark_chapter_count() { return static_cast<int>(show_chapter_count); }
EMSCRIPTEN_KEEPALIVE int moonlark_chapter_first(int i) {
  return static_cast<int>(show_chapters[i].first_frame);
}
EMSCRIPTEN_KEEPALIVE const char* moonlark_chapter_title(int i) { return show_chapters[i].title; }
// m:ss.ff of a frame of the show.
EMSCRIPTEN_KEEPALIVE const char* moonlark_format_time(int frame) {
  static char text[32];
  format_show_time(frame, text, sizeof text);
  return text;
}

// Runs the show from `scene` on the offline clock (one tick per frame, no
// sound) and shows frame `frame`, numbered as in a whole offline show (the
// scene's first frame has the number of its entry tick). Returns the exit
// code, -1 for an unknown scene, -2 for a frame before the scene, -3 for one
// past the show's end (which would never be shown).
EMSCRIPTEN_KEEPALIVE int moonlark_play_offline(const char* scene, int frame) {
  ShowStart start;
  if (too_long(scene) || !find_show_start(scene, &start)) return -1;
  if (frame < start.ticks) return -2;
  if (frame >= kShowFrames) return -3;
  const int64_t local = frame - start.ticks;
  OfflineBackend backend;
  backend.set_quiet(true);
  backend.on_frame = [&](const OfflineFrame& f) {
    if (f.index == local) {
      static uint8_t rgba[64000 * 4];
      frame_to_rgba(f.screen, *f.dac, rgba);
      page_present(rgba, static_cast<int32_t>(f.index + start.ticks));
    } else if (f.index % kOfflineFramesPerTurn == 0) {
      page_note_state(static_cast<int32_t>(f.index + start.ticks), f.ticks, -1, 0);
      page_yield();
    }
  };
  // The show ends through its shutdown once the frame asked for is shown.
  return run_offline_show(backend, start, [local](int64_t f) { return f >= local; });
}

EMSCRIPTEN_KEEPALIVE void moonlark_key(int code) {
  if (live_backend) live_backend->key_event(static_cast<uint8_t>(code));
}

// The viewer's controls, as the page's keys and control bar send them.
enum Control {
  kTogglePause = 1,   // Space, P, the play button
  kSeekBy = 2,        // value: frames forward (negative: back)
  kSeekTo = 3,        // value: a frame of the show (Home, the scrubber)
  kChapterStep = 4,   // value: +1 the next scene, -1 the previous one
  kFrameStep = 5,     // value: +1 or -1 frame; pauses
};

// How far into a scene a step back still goes to that scene's own start
// rather than the previous one's (as video players treat chapters).
constexpr int64_t kChapterBackThreshold = 5 * 70;

EMSCRIPTEN_KEEPALIVE void moonlark_control(int control, int value) {
  if (!live_backend) return;
  WebBackend& b = *live_backend;
  int64_t at = b.position() < 0 ? 0 : b.position();
  switch (control) {
    case kTogglePause:
      b.set_paused(!b.paused());
      break;
    case kSeekBy:
      b.request_seek(std::clamp<int64_t>(at + value, 0, kShowFrames - 1));
      break;
    case kSeekTo:
      b.request_seek(std::clamp<int64_t>(value, 0, kShowFrames - 1));
      break;
    case kChapterStep: {
      size_t c = chapter_at(at);
      if (value > 0) {
        if (c + 1 < show_chapter_count) b.request_seek(show_chapters[c + 1].first_frame);
      } else if (at - show_chapters[c].first_frame >= kChapterBackThreshold || c == 0) {
        b.request_seek(show_chapters[c].first_frame);
      } else {
        b.request_seek(show_chapters[c - 1].first_frame);
      }
      break;
    }
    case kFrameStep:
      b.set_paused(true);
      b.request_seek(std::clamp<int64_t>(at + (value < 0 ? -1 : 1), 0, kShowFrames - 1));
      break;
    default:
      break;
  }
}

}  // extern "C"
