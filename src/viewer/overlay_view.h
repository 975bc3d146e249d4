// What the timeline overlay shows: the time, the scene's name, the viewer's
// settings and notes, and a progress bar with a mark at each scene's start.
// The viewer core fills it in; each backend draws it (the window over the
// picture at the window's resolution, never into the 320x200 frame).
#pragma once

#include <string>
#include <vector>

// One field of text, from its fullest form to its shortest: the layout takes
// the first that fits.
struct OverlayField {
  std::vector<std::string> forms;
  bool empty() const { return forms.empty() || forms.front().empty(); }
};

struct OverlayView {
  double opacity = 0;     // 0 hidden .. 1 fully shown
  OverlayField time;      // "1:05.25 / 2:14.95", then "1:05.25"
  OverlayField title;     // the scene's name
  OverlayField note;      // "screenshot: moonlark-….png", then the file's name alone
  OverlayField volume;    // "volume 55 %", "muted"
  OverlayField state;     // "paused"
  OverlayField view;      // "grid — patch warp", then "grid": the view over the picture
  std::vector<std::string> keys;  // the key list, while ? or h has it shown
  double progress = 0;    // 0..1
  std::vector<double> marks;  // scene starts, 0..1
};

// The opacity of an overlay shown until `until_ms` (on the same clock as
// now_ms): full until its last 500 ms, then fading linearly to 0.
double overlay_opacity(double now_ms, double until_ms);
