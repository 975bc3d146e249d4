// The viewer's keys as the window and the page both name them: each backend
// translates its own events (SDL scan codes, the browser's key names, mouse
// wheel, double-click and a tap on a touch screen) into these ids and hands them to the viewer core.
#pragma once

#include <string>
#include <string_view>

enum class ViewerKey : int {
  kNone = 0,
  kSpace,
  kP,
  kLeft,
  kRight,
  kPageUp,
  kPageDown,
  kComma,
  kPeriod,
  kHome,
  kEscape,
  kQ,
  kO,
  kM,
  k9,
  k0,
  kF,
  kS,
  kF11,
  kF12,
  kReturn,       // with Alt: fullscreen
  kWheelUp,      // the mouse wheel away from the user
  kWheelDown,
  kDoubleClick,  // on the picture, not on the timeline
  kI,            // the next "how it's made" view; with Shift the one before
  kH,            // the key list, as ? shows it
  kQuestion,     // ? however the keyboard makes it
  kTap,          // a touch on the picture, lifted where it went down
};

struct KeyPress {
  ViewerKey key = ViewerKey::kNone;
  bool shift = false;
  bool alt = false;
  bool repeat = false;  // sent again while the key is held
};

// The key's name ("Left", "PageDown", "Space", "q", "9", "WheelUp",
// "DoubleClick"...), and back; kNone for a name that is no viewer key.
std::string_view viewer_key_name(ViewerKey key);
ViewerKey viewer_key_named(std::string_view name);
// "Shift+Left", "Alt+Return" or a plain name, as the key tables write a press.
KeyPress key_press_named(std::string_view text);
