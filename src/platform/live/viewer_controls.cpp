/*
 * Answers each viewer key or timeline position with a frame, and for keys a command as well.
 * viewer_key_action picks the case and leaves the arithmetic to the other functions, which count
 * one frame per 70 Hz tick. Nothing is kept between calls, so the result depends on the arguments
 * alone.
 */
#include "platform/live/viewer_controls.h"

#include <SDL_scancode.h>

#include <cmath>

#include "platform/platform.h"

namespace {

constexpr double kChapterSeekThresholdSeconds = 5.0;

// With `frames` at 0 there is no upper bound, only the floor at 0.
int64_t clamp_to_show(int64_t frame, const ShowOutline& outline) {
  if (frame < 0) return 0;
  if (outline.frames > 0 && frame >= outline.frames) return outline.frames - 1;
  return frame;
}

}  // namespace

size_t ShowOutline::chapter_at(int64_t frame) const {
  // Stays 0 for an empty list; with starts 0, 700 and 1400, frame 699 gives 0 and frame 700 gives
  // 1.
  size_t k = 0;
  while (k + 1 < starts.size() && starts[k + 1] <= frame) ++k;
  return k;
}

int64_t frame_seconds_away(int64_t position, double seconds, const ShowOutline& outline) {
  return clamp_to_show(position + std::llround(seconds * kTicksPerSecond), outline);
}

int64_t chapter_seek_target(int64_t position, int direction, const ShowOutline& outline) {
  if (outline.starts.empty()) return direction < 0 ? 0 : position;
  size_t c = outline.chapter_at(position);
  if (direction > 0) return c + 1 < outline.starts.size() ? outline.starts[c + 1] : outline.frames - 1;
  // 5 s rounds to 350 frames: 349 frames into a chapter still counts as near its start, 350 does
  // not.
  bool near_start = position - outline.starts[c] < std::llround(kChapterSeekThresholdSeconds * kTicksPerSecond);
  if (near_start && c > 0) return outline.starts[c - 1];
  return outline.starts[c];
}

int64_t timeline_frame_at(int x, int bar_x, int bar_w, const ShowOutline& outline) {
  if (bar_w <= 0 || outline.frames <= 0) return 0;
  // Widened to 64 bits before the product; half the bar's width is added to round to nearest. With
  // 1000 frames on 100 pixels, offset 50 gives 500 and offset 100 gives 1000, which the clamp
  // brings to 999.
  int64_t frame = (static_cast<int64_t>(x - bar_x) * outline.frames + bar_w / 2) / bar_w;
  return clamp_to_show(frame, outline);
}

ViewerAction viewer_key_action(int sdl_scancode, bool shift, int64_t position, const ShowOutline& outline) {
  switch (sdl_scancode) {
    case SDL_SCANCODE_SPACE:
    case SDL_SCANCODE_P: return {ViewerCommand::kTogglePause};
    case SDL_SCANCODE_LEFT: return {ViewerCommand::kSeek, frame_seconds_away(position, shift ? -1 : -5, outline)};
    case SDL_SCANCODE_RIGHT: return {ViewerCommand::kSeek, frame_seconds_away(position, shift ? 1 : 5, outline)};
    case SDL_SCANCODE_PAGEUP: return {ViewerCommand::kSeek, chapter_seek_target(position, -1, outline)};
    case SDL_SCANCODE_PAGEDOWN: return {ViewerCommand::kSeek, chapter_seek_target(position, 1, outline)};
    case SDL_SCANCODE_COMMA: return {ViewerCommand::kStep, clamp_to_show(position - 1, outline)};
    case SDL_SCANCODE_PERIOD: return {ViewerCommand::kStep, clamp_to_show(position + 1, outline)};
    case SDL_SCANCODE_HOME: return {ViewerCommand::kSeek, 0};
    case SDL_SCANCODE_Q:
    case SDL_SCANCODE_ESCAPE: return {ViewerCommand::kQuit};
    case SDL_SCANCODE_O: return {ViewerCommand::kShowOverlay};
    case SDL_SCANCODE_M: return {ViewerCommand::kToggleMute};
    case SDL_SCANCODE_9: return {ViewerCommand::kVolumeDown};
    case SDL_SCANCODE_0: return {ViewerCommand::kVolumeUp};
    default: return {};
  }
}
