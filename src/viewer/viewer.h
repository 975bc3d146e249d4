// The viewer core: one for the window and the page. A backend translates its
// events into key presses and hands them here; the core decides (the rules
// of viewer_rules.h), tells the backend what to do through ViewerHost, keeps
// the viewer's volume and notes, and says what the overlay shows. It knows no
// clock of its own: times come in as milliseconds on the backend's clock.
#pragma once

#include <cstdint>
#include <string>

#include "viewer/overlay_view.h"
#include "viewer/show_outline.h"
#include "viewer/viewer_keys.h"
#include "viewer/viewer_rules.h"
#include "viewer/viewer_sound.h"

// What a backend does when the viewer asks.
class ViewerHost {
 public:
  virtual ~ViewerHost() = default;
  virtual bool paused() const = 0;
  virtual void set_paused(bool paused) = 0;
  // Seek to `frame`; `step` for a frame step (set_paused(true) comes first).
  virtual void request_seek(int64_t frame, bool step) = 0;
  // End the show as Escape does.
  virtual void quit() = 0;
  virtual void sound_changed(const ViewerSound& sound) = 0;
  virtual void toggle_fullscreen() {}
  // Saves the frame on screen: true with the file's path, or false with why.
  virtual bool save_screenshot(std::string* path_or_error) {
    *path_or_error = "screenshots are not available here";
    return false;
  }
};

class Viewer {
 public:
  void describe(ShowOutline outline) { outline_ = std::move(outline); }
  const ShowOutline& outline() const { return outline_; }
  const ViewerSound& sound() const { return sound_; }

  // Acts on a press; `seek_base` is the frame relative seeks start from (a
  // seek asked for and not yet shown, else the frame shown). Returns what it
  // did.
  ViewerAction press(const KeyPress& press, int64_t seek_base, double now_ms, ViewerHost& host);
  // The timeline shows at least until now + seconds (the mouse moved...).
  void show_overlay(double now_ms, double seconds);
  // A line of text beside the time for `seconds`.
  void note(std::string text, double now_ms, double seconds);
  double overlay_until_ms() const { return overlay_until_ms_; }
  // The "how it's made" view to draw over the frame `shown`, "" for the
  // plain picture: the one chosen with i, where that frame's scene has it.
  std::string view_at(int64_t shown) const { return view_shown_at(chosen_view_, shown, outline_); }
  // The view chosen with i, whether or not the scene shown has it ("" plain).
  const std::string& chosen_view() const { return chosen_view_; }
  // Chooses a view as i would have (the page's ?view=); "" for plain.
  void choose_view(std::string name) { chosen_view_ = std::move(name); }
  // The overlay's name of the view shown at `shown`: "grid \u2014 patch warp",
  // "" for the plain picture.
  std::string view_caption(int64_t shown) const;
  bool keys_shown() const { return keys_shown_; }

  // The overlay at now_ms with `shown` on screen; opacity 0 when hidden
  // (paused, it stays).
  OverlayView overlay(double now_ms, int64_t shown, bool paused) const;

 private:
  ShowOutline outline_;
  ViewerSound sound_;
  double overlay_until_ms_ = 0;
  std::string note_;
  double note_until_ms_ = 0;
  double volume_until_ms_ = 0;
  std::string chosen_view_;  // "" plain
  bool keys_shown_ = false;  // the volume shows a while after each change, also at 100 %
};

// The last part of a path: the file's own name.
std::string file_name_of(const std::string& path);
