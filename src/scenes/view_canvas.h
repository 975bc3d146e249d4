// What a "how it's made" view is drawn from and into. A view reads the state
// the last frame was drawn from (the scene's own buffers and tables, still
// holding that frame when the frame is complete) and draws into an RGB canvas
// of any size; the 320x200 frame itself is never touched.
#pragma once

#include <cstddef>
#include <cstdint>

// The frame as shown: its 64000 palette indices and the DAC widened to 8-bit
// red, green, blue (256 entries).
struct ViewFrame {
  const uint8_t* screen;
  const uint8_t* palette_rgb;
  int32_t ticks;
};

// 24-bit RGB, row-major, width * 3 bytes a row, owned by the caller.
struct ViewCanvas {
  uint8_t* rgb;
  int width;
  int height;
};

struct SceneView {
  const char* name;     // `grid`, `heights`, ... as the viewer and --view call it
  const char* caption;  // one line: what is seen
  void (*draw)(const ViewFrame& frame, ViewCanvas& canvas);
};

// One scene's views, in the order the viewer cycles through them.
struct SceneViewSet {
  const char* step;   // the timeline step that draws the scene's frames
  const char* title;  // "patch warp": the overlay's name of the scene
  const SceneView* views;
  size_t count;
};
