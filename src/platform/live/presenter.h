// Draws 320x200 indexed frames into the window: converted through the palette,
// shown at 4:3 (each pixel 1.2 times as tall as wide) with nearest-neighbour
// scaling, letterboxed, at full resolution on high-DPI displays.
#pragma once

#include <cstdint>
#include <string>

#include "platform/live/frame_mailbox.h"

enum class ScaleMode {
  kAspect,   // largest 4:3 rectangle that fits, centred
  kInteger,  // largest whole multiple of 320x240 that fits (rows scaled 6:5)
  kStretch,  // fill the window
};

struct Rect {
  int x, y, w, h;
};

// Where the picture goes in an output of out_w x out_h pixels.
Rect picture_rect(int out_w, int out_h, ScaleMode mode);

class Presenter {
 public:
  ~Presenter() { close(); }
  bool open(void* sdl_window, std::string* error);
  // Releases the renderer; safe to call twice.
  void close();
  // Converts and shows the frame; with vsync this waits for the refresh.
  void present(const FrameImage& frame, ScaleMode mode);
  void* renderer() const { return renderer_; }

 private:
  void* renderer_ = nullptr;
  void* texture_ = nullptr;
};
