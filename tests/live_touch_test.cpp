// Touches on the window, pushed into SDL's event queue as a touch screen
// sends them: each finger event followed by the mouse event SDL makes from
// it (which = SDL_TOUCH_MOUSEID), which must not act a second time. A tap on
// the picture pauses and resumes; a held finger or a swipe does not; a touch
// shows the control bar, and a finger on the bar drags the timeline.
#include <SDL.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "driver/show_position.h"
#include "live_viewer_fixtures.h"
#include "platform/live/live_backend.h"
#include "viewer/overlay_layout.h"

namespace {

using namespace live_viewer_fixtures;

// A finger at (x, y) window units of a window w x h, and the mouse event
// SDL makes of it.
void push_finger(Uint32 type, double x, double y, int w, int h, int clicks) {
  SDL_Event f{};
  f.type = type;
  f.tfinger.touchId = 1;
  f.tfinger.fingerId = 7;
  f.tfinger.x = static_cast<float>(x / w);
  f.tfinger.y = static_cast<float>(y / h);
  f.tfinger.pressure = type == SDL_FINGERUP ? 0.f : 1.f;
  SDL_PushEvent(&f);
  SDL_Event m{};
  if (type == SDL_FINGERMOTION) {
    m.type = SDL_MOUSEMOTION;
    m.motion.which = SDL_TOUCH_MOUSEID;
    m.motion.state = SDL_BUTTON_LMASK;
    m.motion.x = static_cast<int>(x);
    m.motion.y = static_cast<int>(y);
  } else {
    m.type = type == SDL_FINGERDOWN ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    m.button.which = SDL_TOUCH_MOUSEID;
    m.button.button = SDL_BUTTON_LEFT;
    m.button.state = type == SDL_FINGERDOWN ? SDL_PRESSED : SDL_RELEASED;
    m.button.clicks = static_cast<Uint8>(clicks);
    m.button.x = static_cast<int>(x);
    m.button.y = static_cast<int>(y);
  }
  SDL_PushEvent(&m);
}

class LiveTouch : public LiveViewerTest {
 protected:
  void SetUp() override {
    open(paused_at_start());
    backend->on_present = [this](const FrameImage&, int64_t p) {
      position.store(p);
      std::lock_guard<std::mutex> lock(shown_mutex);
      if (shown.empty() || shown.back() != p) shown.push_back(p);
    };
    SDL_GetRendererOutputSize(static_cast<SDL_Renderer*>(backend->sdl_renderer()), &out_w, &out_h);
    SDL_GetWindowSize(static_cast<SDL_Window*>(backend->sdl_window()), &win_w, &win_h);
  }
  virtual bool paused_at_start() const { return true; }
  void finger(Uint32 type, double x, double y, int clicks = 1) { push_finger(type, x, y, win_w, win_h, clicks); }
  // The timeline's point at `fraction` of its width, in window units.
  double bar_x(double fraction) const {
    const OverlayLayout l = layout_overlay_bar(out_w, out_h);
    return (l.bar.x + fraction * (l.bar.w - 1) + 0.5) * win_w / out_w;
  }
  double bar_y() const {
    const OverlayLayout l = layout_overlay_bar(out_w, out_h);
    return (l.bar.y + l.bar.h / 2 + 0.5) * win_h / out_h;
  }
  // Whether a frame within one column of the timeline at `fraction` of the
  // show has been on screen since `from` (an index into `shown`).
  bool was_shown_near(double fraction, size_t from) {
    const OverlayLayout l = layout_overlay_bar(out_w, out_h);
    const double target = fraction * (kShowFrames - 1), reach = 1.5 * kShowFrames / l.bar.w;
    std::lock_guard<std::mutex> lock(shown_mutex);
    return std::any_of(shown.begin() + std::min(from, shown.size()), shown.end(),
                       [&](int64_t p) { return std::abs(p - target) <= reach; });
  }
  bool shown_near(double fraction, size_t from) { return wait_for([&] { return was_shown_near(fraction, from); }); }
  size_t shown_count() {
    std::lock_guard<std::mutex> lock(shown_mutex);
    return shown.size();
  }
  // Lets the window handle what was pushed; nothing comes back to wait for
  // when the right outcome is that nothing changed.
  static void settle() { std::this_thread::sleep_for(300ms); }

  int out_w = 0, out_h = 0, win_w = 0, win_h = 0;
  std::mutex shown_mutex;
  std::vector<int64_t> shown;  // each new position presented, in order
};

class LiveTouchPlaying : public LiveTouch {
  bool paused_at_start() const override { return false; }
};

TEST_F(LiveTouch, ATapOnThePicturePausesAndResumesOnceAndAHeldFingerOrASwipeDoesNot) {
  const double cx = win_w / 2.0, cy = win_h / 3.0;
  bool resumed = false, paused_again = false, held_kept = true, swipe_kept = true, full = false;
  const int code = play([&] {
    finger(SDL_FINGERDOWN, cx, cy);
    finger(SDL_FINGERUP, cx + 3, cy - 2);  // a fingertip's wobble
    resumed = wait_for([&] { return !backend->paused(); });
    // A second tap at once: SDL's mouse copies of the two taps make a
    // double-click, which must not switch to fullscreen.
    finger(SDL_FINGERDOWN, cx, cy, 2);
    finger(SDL_FINGERUP, cx, cy, 2);
    paused_again = wait_for([&] { return backend->paused(); });
    settle();
    full = backend->fullscreen();
    finger(SDL_FINGERDOWN, cx, cy);
    std::this_thread::sleep_for(700ms);  // held
    finger(SDL_FINGERUP, cx, cy);
    settle();
    held_kept = backend->paused();
    finger(SDL_FINGERDOWN, cx, cy);
    finger(SDL_FINGERMOTION, cx + 20, cy);
    finger(SDL_FINGERUP, cx + 40, cy);  // a swipe
    settle();
    swipe_kept = backend->paused();
    tap(SDL_SCANCODE_Q);
    wait_for([&] { return done.load(); });
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(resumed) << "a tap resumes a paused show";
  EXPECT_TRUE(paused_again) << "a second tap pauses it (and its mouse copy did not undo it)";
  EXPECT_FALSE(full) << "two quick taps are no double-click";
  EXPECT_TRUE(held_kept) << "a finger held 700 ms is no tap";
  EXPECT_TRUE(swipe_kept) << "a swipe of 40 units is no tap";
}

TEST_F(LiveTouchPlaying, ATouchShowsTheBarAndAFingerOnItDragsTheTimeline) {
  bool hidden_at_first = false, shown_by_touch = false, still_playing = false, at_60 = false, at_25 = false,
       playing_after_drag = false;
  const int code = play([&] {
    hidden_at_first = wait_for([&] { return !backend->overlay_on_screen(); }, 5s);
    // Held on the hidden bar: a touch of the picture, which shows the bar
    // and seeks nowhere (nor pauses: it is held too long for a tap).
    const size_t before = shown_count();
    finger(SDL_FINGERDOWN, bar_x(0.6), bar_y());
    shown_by_touch = wait_for([&] { return backend->overlay_on_screen(); }, 5s);
    std::this_thread::sleep_for(600ms);
    finger(SDL_FINGERUP, bar_x(0.6), bar_y());
    settle();
    still_playing = !backend->paused() && !was_shown_near(0.6, before);
    // Now the bar shows: a finger on it drags.
    const size_t at_drag = shown_count();
    finger(SDL_FINGERDOWN, bar_x(0.6), bar_y());
    at_60 = shown_near(0.6, at_drag);
    const size_t moved = shown_count();
    finger(SDL_FINGERMOTION, bar_x(0.25), bar_y());
    at_25 = shown_near(0.25, moved);
    finger(SDL_FINGERUP, bar_x(0.25), bar_y());
    settle();
    playing_after_drag = !backend->paused();
    tap(SDL_SCANCODE_Q);
    wait_for([&] { return done.load(); });
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(hidden_at_first) << "the show starts without the bar";
  EXPECT_TRUE(shown_by_touch) << "a finger down shows it";
  EXPECT_TRUE(still_playing) << "a touch of the hidden bar neither pauses nor seeks";
  EXPECT_TRUE(at_60) << "a finger on the shown bar seeks to its place";
  EXPECT_TRUE(at_25) << "and moving it seeks along";
  EXPECT_TRUE(playing_after_drag) << "a drag is no tap";
}

}  // namespace
