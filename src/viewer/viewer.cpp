/*
 * Carries out what the key rules decide and works out what the overlay shows. A press becomes an
 * action, which either calls the host or changes the viewer's own sound, chosen view or key list;
 * building the overlay reads that state without altering it. The overlay, the note and the volume
 * each have their own end time in milliseconds, so calls have to take their times from one clock.
 */
#include "viewer/viewer.h"

#include <algorithm>

#include "viewer/show_time.h"

namespace {

constexpr double kNoteSeconds = 3;

}  // namespace

// Stays at 1 until half a second before the end, then falls in a straight line: with 125 ms left
// it is 0.25.
double overlay_opacity(double now_ms, double until_ms) {
  constexpr double kFadeMs = 500;
  if (now_ms >= until_ms) return 0;
  if (until_ms - now_ms >= kFadeMs) return 1;
  return (until_ms - now_ms) / kFadeMs;
}

std::string file_name_of(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void Viewer::show_overlay(double now_ms, double seconds) {
  // The later end wins, so a short request can't cut off a longer one still running.
  overlay_until_ms_ = std::max(overlay_until_ms_, now_ms + seconds * 1000);
}

void Viewer::note(std::string text, double now_ms, double seconds) {
  note_ = std::move(text);
  // A new note replaces the old one along with its end time, even if that makes it end sooner. The
  // overlay is extended as well, since a note is only seen while the overlay is.
  note_until_ms_ = now_ms + seconds * 1000;
  show_overlay(now_ms, seconds);
}

ViewerAction Viewer::press(const KeyPress& key, int64_t seek_base, double now_ms, ViewerHost& host) {
  ViewerAction action = viewer_action(key, seek_base, outline_);
  switch (action.command) {
    case ViewerCommand::kNone:
    case ViewerCommand::kShowOverlay: break;
    case ViewerCommand::kTogglePause: host.set_paused(!host.paused()); break;
    case ViewerCommand::kSeek: host.request_seek(action.frame, false); break;
    case ViewerCommand::kStep:
      host.set_paused(true);
      host.request_seek(action.frame, true);
      break;
    case ViewerCommand::kQuit: host.quit(); break;
    case ViewerCommand::kToggleMute:
    case ViewerCommand::kVolumeDown:
    case ViewerCommand::kVolumeUp:
      // The state changes before the host is told, so the host is handed the new setting.
      sound_.apply(action.command);
      volume_until_ms_ = now_ms + action.overlay_seconds * 1000;
      host.sound_changed(sound_);
      break;
    case ViewerCommand::kToggleFullscreen: host.toggle_fullscreen(); break;
    case ViewerCommand::kNextView:
    case ViewerCommand::kPreviousView: {
      const size_t c = outline_.chapter_at(seek_base);
      const std::vector<std::string> none;
      const std::vector<std::string>& views = c < outline_.views.size() ? outline_.views[c] : none;
      // Stepping starts from the view this scene really shows: a chosen view the scene lacks
      // counts as plain. In a scene without views the result is "", which also clears the earlier
      // choice.
      chosen_view_ = next_view(views, view_at(seek_base), action.command == ViewerCommand::kNextView ? 1 : -1);
      break;
    }
    case ViewerCommand::kToggleKeys: keys_shown_ = !keys_shown_; break;
    case ViewerCommand::kScreenshot: {
      std::string where;
      // The overlay names the file alone: the folder is the one the user chose.
      if (host.save_screenshot(&where)) note("screenshot: " + file_name_of(where), now_ms, kNoteSeconds);
      else note("screenshot failed: " + where, now_ms, kNoteSeconds);
      break;
    }
  }
  if (action.overlay_seconds > 0) show_overlay(now_ms, action.overlay_seconds);
  return action;
}

std::string Viewer::view_caption(int64_t shown) const {
  const std::string view = view_at(shown);
  if (view.empty()) return "";
  const size_t c = outline_.chapter_at(std::clamp<int64_t>(shown, 0, outline_.last_frame()));
  const std::string scene = c < outline_.view_titles.size() ? outline_.view_titles[c] : "";
  return scene.empty() ? view : view + " \u2014 " + scene;
}

OverlayView Viewer::overlay(double now_ms, int64_t shown, bool paused) const {
  OverlayView v;
  // Pausing or the key list overrides the fade, but a show without frames still gets no overlay.
  v.opacity = paused || keys_shown_ ? 1.0 : overlay_opacity(now_ms, overlay_until_ms_);
  if (v.opacity <= 0 || outline_.frames <= 0) {
    v.opacity = 0;
    return v;
  }
  shown = std::clamp<int64_t>(shown, 0, outline_.last_frame());
  v.time.forms = {show_time_text(shown) + " / " + show_time_text(outline_.last_frame()), show_time_text(shown)};
  if (!outline_.titles.empty()) v.title.forms = {outline_.titles[outline_.chapter_at(shown)]};
  if (now_ms < note_until_ms_) {
    v.note.forms = {note_};
    // A note may have a shorter second form, the text after its first ": ", so "screenshot: a.png"
    // also offers "a.png".
    const size_t colon = note_.find(": ");
    if (colon != std::string::npos) v.note.forms.push_back(note_.substr(colon + 2));
  }
  if (sound_.muted || sound_.percent != 100 || now_ms < volume_until_ms_) v.volume.forms = {sound_.text()};
  if (paused) v.state.forms = {"paused"};
  if (const std::string view = view_at(shown); !view.empty()) v.view.forms = {view_caption(shown), view};
  if (keys_shown_) v.keys = viewer_key_list();
  v.progress = outline_.frames > 1 ? static_cast<double>(shown) / static_cast<double>(outline_.last_frame()) : 0;
  // A start at frame 0 would fall on the bar's left end and gets no mark. Marks and progress share
  // one divisor, so they line up; the check for more than one frame keeps it from being zero.
  for (int64_t start : outline_.starts)
    if (start > 0 && outline_.frames > 1)
      v.marks.push_back(static_cast<double>(start) / static_cast<double>(outline_.last_frame()));
  return v;
}
