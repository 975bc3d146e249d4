#include "platform/live/live_backend.h"

#include <SDL.h>

#include "viewer/touch_tap.h"

// Touches on the window, as the page takes them: a finger on the picture
// shows the control bar, and lifted again in place and soon (the viewer
// core's tap rule) it is the Tap key, pause and resume; a finger that goes
// down on the timeline while the bar shows drags it, seeking as the mouse
// does. Only the first finger down counts; a second one makes no tap of the
// first (two fingers are a gesture, not a tap).

namespace {

// Seconds the bar shows after a touch, as on the page.
constexpr double kTouchOverlaySeconds = 3;

}  // namespace

void LiveBackend::handle_finger(const void* sdl_touch_finger_event) {
  const auto& f = *static_cast<const SDL_TouchFingerEvent*>(sdl_touch_finger_event);
  int win_w = 0, win_h = 0;
  SDL_GetWindowSize(static_cast<SDL_Window*>(window_), &win_w, &win_h);
  // SDL gives a finger's place as fractions of the window.
  const double x = static_cast<double>(f.x) * win_w, y = static_cast<double>(f.y) * win_h;
  const int64_t finger = static_cast<int64_t>(f.fingerId);

  if (f.type == SDL_FINGERDOWN) {
    if (touch_.down) {
      touch_.tap_possible = false;
      return;
    }
    // The bar takes a finger only where it can be seen, as on the page; a
    // touch on the hidden bar is a touch on the picture.
    const bool bar_shown = overlay_now().opacity > 0;
    touch_ = Touch{true, finger, x, y, f.timestamp, false, true};
    viewer_core_.show_overlay(now_ms(), kTouchOverlaySeconds);
    redraw_needed_ = true;
    const TimelinePoint p = timeline_point(x, y);
    if (bar_shown && p.on_bar && !dragging_) {
      touch_.dragging = true;
      touch_.tap_possible = false;
      start_drag();
      drag_to(p);
    }
    return;
  }
  if (!touch_.down || finger != touch_.finger) return;
  if (f.type == SDL_FINGERMOTION) {
    if (touch_.dragging) {
      viewer_core_.show_overlay(now_ms(), kTouchOverlaySeconds);
      drag_to(timeline_point(x, y));
    }
    return;
  }
  // SDL_FINGERUP
  const Touch t = touch_;
  touch_ = Touch{};
  if (t.dragging) {
    end_drag();
    return;
  }
  if (t.tap_possible && is_tap(x - t.x, y - t.y, static_cast<double>(f.timestamp - t.at_ms)))
    press({ViewerKey::kTap});
}
