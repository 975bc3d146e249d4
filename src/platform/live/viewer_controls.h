// What the viewer's keys and the timeline under the mouse ask for, as plain
// functions of the position shown (mpv's conventions). The live backend acts
// on the answers; nothing here knows SDL's event loop or the clock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The show as the viewer moves through it: chapters and length in frames.
struct ShowOutline {
  std::vector<std::string> titles;
  std::vector<int64_t> starts;  // first frame of each chapter, ascending
  int64_t frames = 0;
  size_t chapter_at(int64_t frame) const;
};

enum class ViewerCommand {
  kNone,
  kTogglePause,
  kSeek,         // to `frame`
  kStep,         // to `frame`, pausing first
  kQuit,
  kShowOverlay,
  kToggleMute,
  kVolumeDown,
  kVolumeUp,
};

struct ViewerAction {
  ViewerCommand command = ViewerCommand::kNone;
  int64_t frame = 0;
};

// The action of a key (an SDL_Scancode; `shift` for Shift held) while
// `position` is the frame shown.
ViewerAction viewer_key_action(int sdl_scancode, bool shift, int64_t position, const ShowOutline& outline);
// The frame `seconds` away from `position`, within the show.
int64_t frame_seconds_away(int64_t position, double seconds, const ShowOutline& outline);
// Page Up / Page Down: the start of the previous or next chapter; Page Up
// within 5 s of a chapter's start goes to the one before, else to the start
// of the chapter shown (mpv's chapter-seek threshold).
int64_t chapter_seek_target(int64_t position, int direction, const ShowOutline& outline);
// The frame under x on a timeline bar drawn from bar_x over bar_w pixels.
int64_t timeline_frame_at(int x, int bar_x, int bar_w, const ShowOutline& outline);
