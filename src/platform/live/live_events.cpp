#include "platform/live/live_backend.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "viewer/overlay_layout.h"

// The window's events on the main thread, each handled as it comes (never a
// key's state sampled once a frame, so a quick tap is not lost): the keys,
// the mouse and touches become the viewer core's key presses, and every key
// also reaches the keyboard port the show reads.

namespace {

// The viewer's keys among SDL's scan codes.
ViewerKey viewer_key_of(SDL_Scancode sc) {
  switch (sc) {
    case SDL_SCANCODE_SPACE: return ViewerKey::kSpace;
    case SDL_SCANCODE_P: return ViewerKey::kP;
    case SDL_SCANCODE_LEFT: return ViewerKey::kLeft;
    case SDL_SCANCODE_RIGHT: return ViewerKey::kRight;
    case SDL_SCANCODE_PAGEUP: return ViewerKey::kPageUp;
    case SDL_SCANCODE_PAGEDOWN: return ViewerKey::kPageDown;
    case SDL_SCANCODE_COMMA: return ViewerKey::kComma;
    case SDL_SCANCODE_PERIOD: return ViewerKey::kPeriod;
    case SDL_SCANCODE_HOME: return ViewerKey::kHome;
    case SDL_SCANCODE_ESCAPE: return ViewerKey::kEscape;
    case SDL_SCANCODE_Q: return ViewerKey::kQ;
    case SDL_SCANCODE_O: return ViewerKey::kO;
    case SDL_SCANCODE_M: return ViewerKey::kM;
    case SDL_SCANCODE_9: return ViewerKey::k9;
    case SDL_SCANCODE_0: return ViewerKey::k0;
    case SDL_SCANCODE_F: return ViewerKey::kF;
    case SDL_SCANCODE_S: return ViewerKey::kS;
    case SDL_SCANCODE_F11: return ViewerKey::kF11;
    case SDL_SCANCODE_F12: return ViewerKey::kF12;
    case SDL_SCANCODE_RETURN: return ViewerKey::kReturn;
    case SDL_SCANCODE_I: return ViewerKey::kI;
    case SDL_SCANCODE_H: return ViewerKey::kH;
    default: return ViewerKey::kNone;
  }
}

// Keys that are the window's own, never the show's.
bool window_only(SDL_Scancode sc) { return sc == SDL_SCANCODE_F11 || sc == SDL_SCANCODE_F12; }

}  // namespace

void LiveBackend::Host::quit() {
  b_.input_.request_quit();
  b_.viewer_.wake();
}

void LiveBackend::Host::sound_changed(const ViewerSound& sound) {
  b_.audio_.set_viewer_volume(sound.percent, sound.muted);
}

double LiveBackend::now_ms() const {
  return std::chrono::duration<double, std::milli>(Clock::now() - run_start_).count();
}

void LiveBackend::sync_outline() {
  const int version = outline_version_.load();
  if (version == outline_seen_) return;
  std::lock_guard<std::mutex> lock(outline_mutex_);
  viewer_core_.describe(outline_);
  outline_seen_ = version;
}

void LiveBackend::press(const KeyPress& key) {
  sync_outline();
  ViewerAction action = viewer_core_.press(key, viewer_.seek_base(), now_ms(), host_);
  if (action.command != ViewerCommand::kNone) redraw_needed_ = true;
  if (action.command == ViewerCommand::kNextView || action.command == ViewerCommand::kPreviousView)
    update_view_request();
}

void LiveBackend::handle_key(const void* sdl_key_event) {
  const auto& k = *static_cast<const SDL_KeyboardEvent*>(sdl_key_event);
  const SDL_Scancode sc = k.keysym.scancode;
  if (k.type == SDL_KEYUP) {
    if (!window_only(sc)) input_.key_up(sc);
    return;
  }
  const ViewerKey key = viewer_key_of(sc);
  // Escape and q end the show through the viewer (which also wakes a paused
  // show); every key also reaches the port, in order.
  if (key != ViewerKey::kNone)
    press({key, (k.keysym.mod & KMOD_SHIFT) != 0, (k.keysym.mod & KMOD_ALT) != 0, k.repeat != 0});
  if (!k.repeat && !window_only(sc)) input_.key_down(sc);
}

LiveBackend::TimelinePoint LiveBackend::timeline_point(double x, double y) const {
  TimelinePoint p;
  int out_w, out_h, win_w, win_h;
  presenter_.output_size(&out_w, &out_h);
  SDL_GetWindowSize(static_cast<SDL_Window*>(window_), &win_w, &win_h);
  if (win_w <= 0 || win_h <= 0) return p;
  // Events come in window units; the overlay is laid out in output pixels.
  p.px = static_cast<int>(std::floor(x * out_w / win_w));
  p.py = static_cast<int>(std::floor(y * out_h / win_h));
  const OverlayLayout l = layout_overlay_bar(out_w, out_h);
  p.bar = l.bar;
  p.valid = true;
  p.on_bar = p.px >= l.bar.x && p.px < l.bar.x + l.bar.w && p.py >= l.bar.y - 2 * l.margin &&
             p.py < l.bar.y + l.bar.h + l.margin;
  return p;
}

void LiveBackend::start_drag() {
  dragging_ = true;
  drag_target_ = -1;
  viewer_.set_dragging(true);
}

void LiveBackend::end_drag() {
  if (!dragging_) return;
  dragging_ = false;
  viewer_.set_dragging(false);
}

void LiveBackend::drag_to(const TimelinePoint& p) {
  sync_outline();
  if (!p.valid || viewer_core_.outline().frames == 0) return;
  const int64_t frame = timeline_frame_at(p.px, p.bar.x, p.bar.w, viewer_core_.outline());
  if (frame == drag_target_) return;  // the pointer is still over the same frame
  drag_target_ = frame;
  viewer_.request_seek(frame, false);
}

void LiveBackend::handle_mouse(int x, int y, bool pressed, bool moved) {
  if (moved) {
    viewer_core_.show_overlay(now_ms(), 2);
    redraw_needed_ = true;
  }
  const TimelinePoint p = timeline_point(x, y);
  if (!p.valid || !pressed) return;
  if (!moved && p.on_bar) start_drag();
  if (dragging_) drag_to(p);
}

void LiveBackend::handle_events() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          redraw_needed_ = true;
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) update_view_request();
        break;
      case SDL_TEXTINPUT:
        // ? however the keyboard makes it (Shift+/ here, Shift+, there).
        if (std::strcmp(e.text.text, "?") == 0) press({ViewerKey::kQuestion});
        break;
      case SDL_QUIT: input_.request_quit(); break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: handle_key(&e.key); break;
      // A touch comes as finger events and again as SDL's mouse events made
      // from it: the fingers act (live_touch.cpp), their mouse copies do not.
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: handle_finger(&e.tfinger); break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button != SDL_BUTTON_LEFT || e.button.which == SDL_TOUCH_MOUSEID) break;
        handle_mouse(e.button.x, e.button.y, true, false);
        // A double-click on the picture switches fullscreen, as in mpv; on
        // the timeline it is two seeks.
        if (e.button.clicks == 2 && !dragging_) press({ViewerKey::kDoubleClick});
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID &&
            !touch_.dragging)
          end_drag();
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        handle_mouse(e.motion.x, e.motion.y, (e.motion.state & SDL_BUTTON_LMASK) != 0, true);
        break;
      case SDL_MOUSEWHEEL: {
        const int up = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        if (up != 0) press({up > 0 ? ViewerKey::kWheelUp : ViewerKey::kWheelDown});
        break;
      }
      default: break;
    }
  }
  input_.check_signals();
  if (input_.user_quit()) viewer_.wake();  // a paused show ends too
}

void LiveBackend::update_view_request() {
  int out_w = 0, out_h = 0;
  presenter_.output_size(&out_w, &out_h);
  // The view is drawn at the 4:3 area it is shown in, up to 1280x960 (the
  // presenter scales it beyond): lines and lettering at the screen's own
  // resolution, at a cost that stays small on a large screen.
  const Rect area = picture_rect(out_w, out_h, ScaleMode::kAspect);
  int w = area.w, h = area.h;
  if (w > 1280) {
    w = 1280;
    h = 960;
  }
  bool changed;
  {
    std::lock_guard<std::mutex> lock(view_mutex_);
    const std::string& chosen = viewer_core_.chosen_view();
    changed = chosen != view_wanted_ || (!chosen.empty() && (w != view_width_ || h != view_height_));
    view_wanted_ = chosen;
    view_width_ = w;
    view_height_ = h;
  }
  if (changed) viewer_.request_repaint();
}
