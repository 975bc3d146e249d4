/*
 * Turns a completed frame into an RGB picture. The DAC becomes an 8-bit palette, which goes with
 * the screen indices and ticks into a ViewFrame; the view found by step and name draws from that
 * onto a canvas over the output bytes. One path keeps 4:3 with black bars, the other fills the
 * whole size.
 */
#include "app/view_picture.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "platform/dac.h"
#include "platform/offline/offline_backend.h"
#include "scenes/draw_kit.h"
#include "scenes/scene_views.h"

namespace {

// The result refers to `palette` instead of owning it, so the caller's array must live until
// drawing is done.
ViewFrame view_frame_of(const uint8_t* screen, const Dac& dac, int32_t ticks, uint8_t (&palette)[768]) {
  for (int i = 0; i < 768; ++i) palette[i] = dac_to_rgb8(dac.colours[static_cast<size_t>(i)]);
  return {screen, palette, ticks};
}

ViewFrame view_frame_of(const OfflineFrame& frame, uint8_t (&palette)[768]) {
  return view_frame_of(frame.screen, *frame.dac, frame.ticks, palette);
}

}  // namespace

void draw_view_or_plain_picture(const OfflineFrame& frame, const std::string& name, int width, int height,
                                std::vector<uint8_t>* rgb) {
  uint8_t palette[768];
  const ViewFrame input = view_frame_of(frame, palette);
  rgb->resize(static_cast<size_t>(width) * height * 3);
  ViewCanvas canvas = {rgb->data(), width, height};
  if (const SceneView* view = find_view(frame.step, name.c_str()))
    view->draw(input, canvas);
  else
    draw_frame(canvas, whole_canvas(canvas), input, 100);
}

bool draw_view_picture(const OfflineFrame& frame, const std::string& name, int width, int height,
                       std::vector<uint8_t>* rgb) {
  return draw_step_view_picture(frame.step, frame.screen, *frame.dac, frame.ticks, name, width, height, rgb);
}

bool draw_step_view_picture(const char* step, const uint8_t* screen, const Dac& dac, int32_t ticks,
                            const std::string& name, int width, int height, std::vector<uint8_t>* rgb) {
  const SceneView* view = find_view(step, name.c_str());
  // Leaves before `rgb` is touched, so the caller's buffer keeps its contents.
  if (view == nullptr) return false;
  uint8_t palette[768];
  const ViewFrame input = view_frame_of(screen, dac, ticks, palette);
  // 1920x1080 gives 1440x1080 with x0 = 240; 1000x1000 gives 1000x750 with y0 = 125.
  const int w = std::min(width, height * 4 / 3), h = std::min(height, width * 3 / 4);
  rgb->assign(static_cast<size_t>(width) * height * 3, 0);
  if (w == width && h == height) {
    ViewCanvas canvas = {rgb->data(), width, height};
    view->draw(input, canvas);
    return true;
  }
  // A ViewCanvas is set up with no row stride, so the view draws into a packed buffer whose rows
  // are then copied into place.
  std::vector<uint8_t> inner(static_cast<size_t>(w) * h * 3);
  ViewCanvas canvas = {inner.data(), w, h};
  view->draw(input, canvas);
  const int x0 = (width - w) / 2, y0 = (height - h) / 2;
  for (int y = 0; y < h; ++y)
    std::memcpy(rgb->data() + (static_cast<size_t>(y0 + y) * width + x0) * 3, inner.data() + static_cast<size_t>(y) * w * 3,
                static_cast<size_t>(w) * 3);
  return true;
}

std::string check_view_name(const std::string& name) {
  if (is_view_name(name.c_str())) return "";
  // The set lists a name shared by several scenes once, in sorted order.
  std::set<std::string> names;
  for (size_t s = 0; s < scene_view_set_count; ++s)
    for (size_t v = 0; v < scene_view_sets[s]->count; ++v) names.insert(scene_view_sets[s]->views[v].name);
  std::string list;
  for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
  return "no scene has a view called " + name + " (views: " + list + ")";
}
