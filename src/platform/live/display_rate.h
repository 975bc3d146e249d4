// The refresh rate fullscreen runs at. The show's 70 ticks a second fit a
// display refreshing at a whole multiple of 70 exactly: every tick shows
// for the same number of refreshes. So fullscreen takes a 70 Hz mode (or
// 140 Hz) at the desktop's resolution when the display lists one, and
// leaving fullscreen gives the desktop its own mode back. Plain code: the
// window hands over the modes SDL lists.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

enum class DisplayRate {
  kAuto,     // a 70 or 140 Hz mode at the desktop's resolution when there is one
  kDesktop,  // the desktop's own mode
};

struct ScreenMode {
  int w = 0, h = 0;
  int refresh_hz = 0;   // as SDL reports it, whole hertz (0: not known)
  uint32_t format = 0;  // SDL's pixel format
};

// The mode fullscreen switches to, or nothing when the desktop's mode
// stays: it already refreshes at a multiple of 70, or no mode at its
// resolution does. 70 Hz comes before 140 Hz; a mode of the desktop's pixel
// format before one of another.
std::optional<ScreenMode> fitting_mode(const std::vector<ScreenMode>& modes, const ScreenMode& desktop);
