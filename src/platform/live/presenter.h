// Draws 320x200 indexed frames into the window: converted through the palette,
// shown at 4:3 (each pixel 1.2 times as tall as wide) with nearest-neighbour
// scaling, letterboxed, at full resolution on high-DPI displays.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/live/frame_mailbox.h"
#include "platform/live/overlay.h"
#include "platform/live/picture_scaler.h"
#include "viewer/overlay_view.h"

enum class ScaleMode {
  kAspect,   // largest 4:3 rectangle that fits, centred
  kInteger,  // every source pixel kx x ky output pixels, whole numbers (integer_scales)
  kStretch,  // fill the window
};

struct Rect {
  int x, y, w, h;
};

// --integer-scale: each source pixel becomes kx output columns by ky output
// rows, both whole numbers: kx the largest that fits, ky the whole number
// nearest 1.2 kx (the 4:3 shape) that fits, and kx smaller when ky cannot
// reach it, so pixels are never wider than tall (1600x1200: 5 x 6, the exact
// 4:3; 960x720: 3 x 3; 1920x1080: 5 x 5). False when 320x200 does not fit.
bool integer_scales(int out_w, int out_h, int* kx, int* ky);
// Where the picture goes in an output of out_w x out_h pixels.
Rect picture_rect(int out_w, int out_h, ScaleMode mode);

class Presenter {
 public:
  ~Presenter() { close(); }
  // With `vsync`, each present waits for the display's refresh; without,
  // it goes up at once (a variable-refresh display then refreshes for it).
  bool open(void* sdl_window, bool vsync, std::string* error);
  // Whether presents wait for the refresh, as the renderer says it does.
  bool vsync() const { return vsync_; }
  // Releases the renderer; safe to call twice.
  void close();
  // Converts and shows the frame; with vsync this waits for the refresh.
  // With a view, the view is shown instead, in the largest 4:3 area (it is
  // drawn at that area's size, up to 1280x960, and scaled linearly beyond).
  // With `older` (and no view), the picture is the two frames mixed,
  // `frame` by `weight` (--blend).
  void present(const FrameImage& frame, ScaleMode mode, const OverlayView* overlay = nullptr,
               const ViewImage* view = nullptr, const FrameImage* older = nullptr, double weight = 1.0);
  // The output's size in pixels (the window's, times the display's density).
  void output_size(int* w, int* h) const;
  void* renderer() const { return renderer_; }
  void set_filter(ScaleFilter filter) { filter_ = filter; }
  // True when the picture is scaled by our own code (a renderer without a
  // GPU behind it, where its own scaling costs most of the frame).
  bool scales_itself() const { return scales_itself_; }
  const char* renderer_name() const { return renderer_name_.c_str(); }

 private:
  struct Blend {
    const FrameImage* older;
    const uint32_t* argb;  // the older frame's palette
    double weight;         // the newer frame's
  };
  void present_scaled(const FrameImage& frame, const uint32_t* argb, const Rect& r, const Blend* blend);
  void present_view(const ViewImage& view, const OverlayView* overlay);
  void draw_overlay(const OverlayView& overlay);
  void draw_text(const std::string& text, int x, int y, int scale, uint8_t alpha);

  void* renderer_ = nullptr;
  bool vsync_ = false;
  void* texture_ = nullptr;         // 320x200, scaled by the renderer
  void* scaled_texture_ = nullptr;  // the picture at its size on screen
  int scaled_w_ = 0, scaled_h_ = 0;
  ScaleFilter filter_ = ScaleFilter::kSharp;
  ScaleFilter scaled_filter_ = ScaleFilter::kSharp;
  AxisSamples xs_, ys_;             // how each output column and row samples
  std::vector<uint32_t> rows_;
  std::vector<uint32_t> blend_rows_;  // the older frame scaled, when blending
  void* middle_texture_ = nullptr;  // sharp on a GPU: the whole-multiple picture
  int middle_w_ = 0, middle_h_ = 0;
  void* view_texture_ = nullptr;    // the view's RGB picture at its own size
  int view_w_ = 0, view_h_ = 0;
  bool scales_itself_ = false;
  std::string renderer_name_;
};
