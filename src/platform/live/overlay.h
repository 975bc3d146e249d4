// The timeline overlay: the show's time, the scene's name and a progress bar
// with a mark at each scene's start, drawn by the presenter at the window's
// resolution on top of the picture (never into the 320x200 frame, so
// screenshots, `frames` and `record` stay clean), in the project's own 8x16
// character set. The layout and the lettering are plain functions here; the
// presenter draws the result.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct OverlayView {
  double opacity = 0;             // 0 hidden .. 1 fully shown
  std::string left;               // "1:05.25 / 2:14.95"
  std::string title;              // the scene's name
  std::string right;              // volume, "paused", where a screenshot went
  double progress = 0;            // 0..1
  std::vector<double> marks;      // scene starts, 0..1
};

struct OverlayRect {
  int x, y, w, h;
};

// Where the overlay's parts go in an output of out_w x out_h pixels.
struct OverlayLayout {
  int glyph_scale;     // each character cell is 8 x 16 times this
  OverlayRect panel;   // the darkened strip along the bottom
  OverlayRect bar;     // the progress bar (also where the mouse seeks)
  int text_y;          // the top of the line of text
  int margin;
};
OverlayLayout overlay_layout(int out_w, int out_h);

// The opacity of an overlay shown until `until_ms` (on the same clock as
// now_ms): full until its last 500 ms, then fading linearly to 0.
double overlay_opacity(double now_ms, double until_ms);

// `text` (code page 437) in the 8x16 set at `scale`, as 0xAARRGGBB pixels:
// white ink, transparent elsewhere; `*w` and `*h` get the size.
std::vector<uint32_t> letter_text(const std::string& text, int scale, int* w, int* h);
