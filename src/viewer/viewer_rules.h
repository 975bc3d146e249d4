// What each viewer key asks for, as plain functions of the position shown:
// mpv's keys and habits, one rule for the window and the page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "viewer/show_outline.h"
#include "viewer/viewer_keys.h"

enum class ViewerCommand : int {
  kNone = 0,
  kTogglePause,
  kSeek,  // to `frame`
  kStep,  // to `frame`, pausing first
  kQuit,
  kShowOverlay,
  kToggleMute,
  kVolumeDown,
  kVolumeUp,
  kToggleFullscreen,
  kScreenshot,
  kNextView,      // i: plain, then each view of the scene shown, then plain
  kPreviousView,  // Shift+i (I): the same the other way
  kToggleKeys,    // ? or h: the key list over the picture
};

struct ViewerAction {
  ViewerCommand command = ViewerCommand::kNone;
  int64_t frame = 0;
  double overlay_seconds = 0;  // how long the timeline shows after it (0: not at all)
};

// Seeks with Left/Right, Shift+Left/Right and the wheel, in seconds.
inline constexpr double kSeekSeconds = 5;
inline constexpr double kShortSeekSeconds = 1;
inline constexpr double kWheelSeekSeconds = 10;
// Page Up within this much of a chapter's start goes to the chapter before.
inline constexpr double kChapterBackSeconds = 5;
// 9 and 0 move the viewer's volume by this many percent, from 0 to 100.
inline constexpr int kVolumeStep = 5;

// The action of a press while `position` is the frame relative seeks start
// from. Held keys repeat only seeks, frame steps and the volume.
ViewerAction viewer_action(const KeyPress& press, int64_t position, const ShowOutline& outline);
// The frame `seconds` away from `position`, within the show.
int64_t frame_seconds_away(int64_t position, double seconds, const ShowOutline& outline);
// Page Up / Page Down: the start of the previous or the next chapter. Page
// Up within kChapterBackSeconds of a chapter's start goes to the one before,
// else to the start of the chapter shown; Page Down in the last chapter goes
// to the show's last frame (as mpv goes to the end of the file).
int64_t chapter_seek_target(int64_t position, int direction, const ShowOutline& outline);
// The frame under pixel column `x` of a timeline bar drawn from `bar_x` over
// `bar_w` pixels: the bar's first pixel is frame 0, its last the show's last
// frame, and the columns between go to the nearest frame of that even spread.
int64_t timeline_frame_at(int x, int bar_x, int bar_w, const ShowOutline& outline);
// A drag on the timeline that reaches the show's end keeps the show open on
// its last frame until the button is released, instead of ending under the
// pointer.
bool keeps_show_open(bool dragging, int64_t position, int64_t show_frames);
// The view shown at `frame` when `chosen` is the view asked for: itself if
// that frame's scene has it, else "" (the plain picture). So a choice
// follows seeks and scene changes, and comes back in a scene that has it.
std::string view_shown_at(const std::string& chosen, int64_t frame, const ShowOutline& outline);
// The view after `shown` (direction 1) or before it (-1) among the scene's
// `views`: plain "" -> the first -> ... -> the last -> plain.
std::string next_view(const std::vector<std::string>& views, const std::string& shown, int direction);
// The key list ? and h show: one line a key, "Space, p   pause or play".
const std::vector<std::string>& viewer_key_list();
