/*
 * Turns a key press and a position into the action to take, keeping no state between calls;
 * Viewer::press carries the action out. A press passes three stages: repeats of keys that must not
 * repeat are dropped, the key is mapped to a command and target, and commands that need a show are
 * dropped while the outline has no frames. Targets reckoned from a position are clamped to the
 * show, whereas chapter jumps take the outline's starts as they stand. The view rules use the
 * empty name for the plain picture.
 */
#include "viewer/viewer_rules.h"

#include <cmath>

#include "platform/platform.h"  // kTicksPerSecond

namespace {

// How long the timeline shows after a key: a seek or a setting changed, and
// `o`, which asks for it.
constexpr double kOverlayAfterChange = 2;
constexpr double kOverlayAsked = 3;

// With no frames the last frame is 0, so everything clamps to 0.
int64_t clamp_to_show(int64_t frame, const ShowOutline& outline) {
  if (frame < 0) return 0;
  if (frame > outline.last_frame()) return outline.last_frame();
  return frame;
}

ViewerAction seek(int64_t frame) { return {ViewerCommand::kSeek, frame, kOverlayAfterChange}; }
ViewerAction step(int64_t frame) { return {ViewerCommand::kStep, frame, kOverlayAfterChange}; }
ViewerAction setting(ViewerCommand command) { return {command, 0, kOverlayAfterChange}; }

}  // namespace

// The offset is rounded to whole ticks before it is added; negative seconds go back.
int64_t frame_seconds_away(int64_t position, double seconds, const ShowOutline& outline) {
  return clamp_to_show(position + std::llround(seconds * kTicksPerSecond), outline);
}

// With starts at 0, 1000 and 2000, going on from 1500 gives 2000, and from 2500 the last frame, as
// no chapter follows.
int64_t chapter_seek_target(int64_t position, int direction, const ShowOutline& outline) {
  position = clamp_to_show(position, outline);
  if (outline.starts.empty()) return direction < 0 ? 0 : outline.last_frame();
  size_t c = outline.chapter_at(position);
  if (direction > 0) return c + 1 < outline.starts.size() ? outline.starts[c + 1] : outline.last_frame();
  // Going back returns to the start of the current chapter unless the position is already close to
  // it; only then does it reach the chapter before. Without this margin, a second press during
  // playback would keep landing on the same start. The first chapter has none before it, so it
  // falls back to its own start.
  bool near_start = position - outline.starts[c] < std::llround(kChapterBackSeconds * kTicksPerSecond);
  if (near_start && c > 0) return outline.starts[c - 1];
  return outline.starts[c];
}

int64_t timeline_frame_at(int x, int bar_x, int bar_w, const ShowOutline& outline) {
  // A bar one pixel wide would make the span below zero and the division fail.
  if (bar_w <= 1 || outline.frames <= 1) return 0;
  const int64_t column = static_cast<int64_t>(x) - bar_x;
  if (column <= 0) return 0;
  if (column >= bar_w - 1) return outline.last_frame();
  // column * last / (w - 1), rounded half up.
  const int64_t last = outline.last_frame(), span = bar_w - 1;
  // Doubling both sides keeps the rounding in integers. With a bar 5 wide and 11 frames, column 1
  // stands for frame 2.5, and (20 + 4) / 8 gives 3.
  return clamp_to_show((2 * column * last + span) / (2 * span), outline);
}

// True while a drag rests on the last frame or beyond: with 100 frames, from position 99 on. An
// empty show gives false.
bool keeps_show_open(bool dragging, int64_t position, int64_t show_frames) {
  return dragging && show_frames > 0 && position >= show_frames - 1;
}

namespace {

ViewerAction action_of(const KeyPress& press, int64_t position, const ShowOutline& outline) {
  switch (press.key) {
    case ViewerKey::kSpace:
    case ViewerKey::kP:
    // A tap on the picture is a touch screen's Space: the finger has no key
    // to press, and the picture is the largest target there is.
    case ViewerKey::kTap: return setting(ViewerCommand::kTogglePause);
    case ViewerKey::kLeft:
      return seek(frame_seconds_away(position, press.shift ? -kShortSeekSeconds : -kSeekSeconds, outline));
    case ViewerKey::kRight:
      return seek(frame_seconds_away(position, press.shift ? kShortSeekSeconds : kSeekSeconds, outline));
    case ViewerKey::kWheelUp: return seek(frame_seconds_away(position, kWheelSeekSeconds, outline));
    case ViewerKey::kWheelDown: return seek(frame_seconds_away(position, -kWheelSeekSeconds, outline));
    case ViewerKey::kPageUp: return seek(chapter_seek_target(position, -1, outline));
    case ViewerKey::kPageDown: return seek(chapter_seek_target(position, 1, outline));
    // At frame 0 this is still a step, to frame 0, so the press pauses the show all the same.
    case ViewerKey::kComma: return step(clamp_to_show(position - 1, outline));
    case ViewerKey::kPeriod: return step(clamp_to_show(position + 1, outline));
    case ViewerKey::kHome: return seek(0);
    case ViewerKey::kEscape:
    case ViewerKey::kQ: return {ViewerCommand::kQuit};
    case ViewerKey::kO: return {ViewerCommand::kShowOverlay, 0, kOverlayAsked};
    case ViewerKey::kM: return setting(ViewerCommand::kToggleMute);
    case ViewerKey::k9: return setting(ViewerCommand::kVolumeDown);
    case ViewerKey::k0: return setting(ViewerCommand::kVolumeUp);
    case ViewerKey::kF:
    case ViewerKey::kF11:
    case ViewerKey::kDoubleClick: return {ViewerCommand::kToggleFullscreen};
    case ViewerKey::kReturn: return press.alt ? ViewerAction{ViewerCommand::kToggleFullscreen} : ViewerAction{};
    case ViewerKey::kS:
    case ViewerKey::kF12: return {ViewerCommand::kScreenshot};
    case ViewerKey::kI:
      return {press.shift ? ViewerCommand::kPreviousView : ViewerCommand::kNextView, 0, kOverlayAfterChange};
    case ViewerKey::kH:
    case ViewerKey::kQuestion: return {ViewerCommand::kToggleKeys};
    case ViewerKey::kNone: return {};
  }
  // The enum is stored as a plain int, so a value that matches no case can get here; it does
  // nothing.
  return {};
}

}  // namespace

ViewerAction viewer_action(const KeyPress& press, int64_t position, const ShowOutline& outline) {
  // Only keys that move or adjust by an amount act again while held. A toggle such as pause or
  // mute would flip back and forth, so its repeats are dropped.
  const bool repeats = press.key == ViewerKey::kLeft || press.key == ViewerKey::kRight ||
                       press.key == ViewerKey::kComma || press.key == ViewerKey::kPeriod ||
                       press.key == ViewerKey::k9 || press.key == ViewerKey::k0 ||
                       press.key == ViewerKey::kWheelUp || press.key == ViewerKey::kWheelDown;
  if (press.repeat && !repeats) return {};
  ViewerAction action = action_of(press, position, outline);
  // Before the show has told its outline there is nothing to seek in, pause
  // or show a timeline of; fullscreen, screenshots and quitting work.
  const bool needs_show = action.command == ViewerCommand::kTogglePause || action.command == ViewerCommand::kSeek ||
                          action.command == ViewerCommand::kStep || action.command == ViewerCommand::kShowOverlay ||
                          action.command == ViewerCommand::kNextView ||
                          action.command == ViewerCommand::kPreviousView;
  if (needs_show && outline.frames <= 0) return {};
  return action;
}

// Gives the chosen name only where the frame's chapter offers it. The choice itself is untouched,
// so the view comes back when a later chapter has it.
std::string view_shown_at(const std::string& chosen, int64_t frame, const ShowOutline& outline) {
  if (chosen.empty() || outline.starts.empty()) return "";
  const size_t c = outline.chapter_at(clamp_to_show(frame, outline));
  if (c >= outline.views.size()) return "";
  for (const std::string& name : outline.views[c])
    if (name == chosen) return chosen;
  return "";
}

std::string next_view(const std::vector<std::string>& views, const std::string& shown, int direction) {
  // Plain is the place before the first view and after the last.
  const int count = static_cast<int>(views.size());
  // A name not in the list leaves this at count, the place that stands for plain.
  int at = count;
  for (int k = 0; k < count; ++k)
    if (views[static_cast<size_t>(k)] == shown) at = k;
  // The places form a ring of count + 1. With two views, plain is place 2: one step on gives 3 % 3
  // = 0, the first view, and one step back from there gives -1, which wraps to 2. The added count
  // + 1 is needed because % keeps the sign of a negative number in C++.
  const int next = ((at + (direction < 0 ? -1 : 1)) % (count + 1) + count + 1) % (count + 1);
  return next == count ? std::string() : views[static_cast<size_t>(next)];
}

// The list is built on the first call and shared after that, so the returned reference stays
// valid. Its text is not derived from action_of: a key changed there has to be changed here too.
const std::vector<std::string>& viewer_key_list() {
  static const std::vector<std::string> keys = {
      "Space, p        pause or play",
      "Left, Right     5 s back or on (Shift: 1 s)",
      "wheel           10 s on or back",
      "PageUp/Down     the scene before or after",
      ", .             a frame back or on (paused)",
      "Home            the start",
      "i, I            the next or previous \"how it's made\" view",
      "o               the timeline",
      "9, 0, m         volume down, up, mute",
      "f, F11          fullscreen",
      "s, F12          screenshot",
      "?, h            these keys",
      "q, Escape       quit",
  };
  return keys;
}
