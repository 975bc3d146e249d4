// The entry points the page calls. A show runs inside moonlark_play or
// moonlark_play_offline (called asynchronously: the show suspends at every
// frame) and returns its exit code when it ends.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/show_runner.h"
#include "app/view_catalogue.h"
#include "app/web/page_viewer.h"
#include "driver/demo.h"
#include "driver/position_text.h"
#include "driver/show_position.h"
#include "driver/timeline.h"
#include "platform/offline/offline_backend.h"
#include "platform/web/page.h"
#include "platform/web/web_backend.h"
#include "viewer/show_time.h"
#include "viewer/touch_tap.h"
#include "viewer/viewer.h"

namespace {

WebBackend* live_backend = nullptr;
bool page_blend = false;  // ?blend, for the shows moonlark_play runs

}  // namespace

// The viewer core, as the window has it: the page hands it key ids and acts on
// what it says. It knows the scenes' views as the window's does.
Viewer& page_viewer() {
  static Viewer viewer = [] {
    Viewer v;
    ShowOutline outline;
    for (size_t i = 0; i < show_chapter_count; ++i) {
      outline.titles.emplace_back(show_chapters[i].title);
      outline.starts.push_back(show_chapters[i].first_frame);
    }
    outline.frames = kShowFrames;
    ViewCatalogue catalogue = scene_view_catalogue();
    outline.views = std::move(catalogue.views);
    outline.view_titles = std::move(catalogue.titles);
    v.describe(std::move(outline));
    return v;
  }();
  return viewer;
}

WebBackend* page_show() { return live_backend; }

namespace {

// What the viewer core asks of the page. Fullscreen, the volume and the
// screenshot's download are the page's (JavaScript's) to do: they come back
// to it as bits of moonlark_viewer_key's result.
enum PageTask {
  kPageFullscreen = 1,  // toggle fullscreen
  kPageVolume = 2,      // the viewer's volume changed (moonlark_viewer_volume)
  kPageWake = 4,        // a paused show has something to do (resume, seek, quit)
  kPageScreenshot = 8,  // save the frame on the canvas
};

class PageHost : public ViewerHost {
 public:
  explicit PageHost(WebBackend& backend) : b_(backend) {}
  bool paused() const override { return b_.paused(); }
  void set_paused(bool paused) override {
    b_.set_paused(paused);
    tasks |= kPageWake;
  }
  void request_seek(int64_t frame, bool) override {
    b_.request_seek(frame);
    tasks |= kPageWake;
  }
  void quit() override {
    b_.quit();
    tasks |= kPageWake;
  }
  void sound_changed(const ViewerSound&) override { tasks |= kPageVolume; }
  void toggle_fullscreen() override { tasks |= kPageFullscreen; }
  bool save_screenshot(std::string* path) override {
    *path = "moonlark-" + std::to_string(b_.position() < 0 ? 0 : b_.position()) + ".png";
    tasks |= kPageScreenshot;
    return true;
  }
  int tasks = 0;

 private:
  WebBackend& b_;
};

double last_overlay_ms = 0;

// The page's frames between two turns it gets while an offline show runs.
constexpr int64_t kOfflineFramesPerTurn = 200;

}  // namespace

bool too_long(const char* text) { return !text || strnlen(text, kLongestText + 1) > kLongestText; }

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
// Loads the show's music while the start screen waits for its click, so
// the click's first frame comes without waiting for it. 1 when it is ready.
EMSCRIPTEN_KEEPALIVE int moonlark_prepare_music() {
  WebBackend backend(true);
  return backend.prepare_music(kMusicName) ? 1 : 0;
}

// ?blend: the shows played from now on mix the two frames around each
// refresh's time (the offline show never does).
EMSCRIPTEN_KEEPALIVE void moonlark_set_blend(int on) { page_blend = on != 0; }

EMSCRIPTEN_KEEPALIVE int moonlark_play(const char* scene, int sound, int seek_frame, int paused) {
  ShowStart start;
  if (too_long(scene) || !find_show_start(scene, &start)) return -1;
  if (seek_frame >= 0) start.seek_frame = seek_frame;
  WebBackend backend(sound != 0);
  backend.set_paused(paused != 0);
  backend.set_blend(page_blend);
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
// m:ss.ff of a frame of the show, as the overlay and the page's address write it.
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

// The id of a viewer key by its name (viewer/viewer_keys.h), 0 for none.
EMSCRIPTEN_KEEPALIVE int moonlark_key_id(const char* name) {
  return static_cast<int>(viewer_key_named(name ? name : ""));
}

// A viewer key pressed on the page, acted on as the window acts on it.
// Returns the PageTask bits the page must carry out; moonlark_viewer_overlay_ms
// then says how long the control bar shows.
EMSCRIPTEN_KEEPALIVE int moonlark_viewer_key(int key, int shift, int alt, int repeat, double now_ms) {
  if (!live_backend) return 0;
  PageHost host(*live_backend);
  const KeyPress press{static_cast<ViewerKey>(key), shift != 0, alt != 0, repeat != 0};
  ViewerAction action = page_viewer().press(press, live_backend->position() < 0 ? 0 : live_backend->position(),
                                            now_ms, host);
  last_overlay_ms = action.overlay_seconds * 1000;
  return host.tasks;
}
EMSCRIPTEN_KEEPALIVE double moonlark_viewer_overlay_ms() { return last_overlay_ms; }

// The viewer's volume: the gain in percent (0 when muted) and its text.
EMSCRIPTEN_KEEPALIVE int moonlark_viewer_volume() { return page_viewer().sound().gain_percent(); }
EMSCRIPTEN_KEEPALIVE const char* moonlark_viewer_volume_text() {
  static std::string text;
  text = page_viewer().sound().text();
  return text.c_str();
}

// The frame under pixel column x of the scrubber, `width` pixels wide.
EMSCRIPTEN_KEEPALIVE int moonlark_timeline_frame(int x, int width) {
  return static_cast<int>(timeline_frame_at(x, 0, width, page_viewer().outline()));
}

// Whether a touch that moved (dx, dy) CSS pixels and stayed down `held_ms`
// is a tap, by the rule the window uses.
EMSCRIPTEN_KEEPALIVE int moonlark_is_tap(double dx, double dy, double held_ms) {
  return is_tap(dx, dy, held_ms) ? 1 : 0;
}

// The scrubber: a seek to `frame`; dragging while the button is down (a
// drag that reaches the end holds the show open on its last frame).
EMSCRIPTEN_KEEPALIVE void moonlark_viewer_seek(int frame) {
  if (live_backend) live_backend->request_seek(std::clamp<int64_t>(frame, 0, kShowFrames - 1));
}
EMSCRIPTEN_KEEPALIVE void moonlark_viewer_drag(int dragging) {
  if (live_backend) live_backend->set_dragging(dragging != 0);
}

}  // extern "C"
