// The page's entry points for the "how it's made" views: which view the
// viewer core shows over the frame on the page, its caption, and the view
// drawn from that frame at the size the page shows it. The page calls them
// while the show waits inside frame_complete, so the scene's buffers hold
// the frame on the page; the drawing is the scenes' own (app/view_picture.h),
// the same as `frames --view` and the window's.
#include <emscripten.h>

#include <string>
#include <vector>

#include "app/view_picture.h"
#include "app/web/page_viewer.h"
#include "platform/web/web_backend.h"
#include "viewer/viewer.h"

namespace {

// The largest view the page draws: beyond it the browser scales the canvas.
constexpr int kLargestWidth = 1280, kLargestHeight = 960;
constexpr int kSmallestWidth = 16, kSmallestHeight = 12;

// The frame on the page, or -1 while none is shown.
int64_t shown_frame() {
  const WebBackend* show = page_show();
  return show ? show->shown_position() : -1;
}

const char* text_of(std::string text) {
  static std::string kept;
  kept = std::move(text);
  return kept.c_str();
}

}  // namespace

extern "C" {

// "" when `name` names a view of some scene, else why not (the command
// line's words for --view).
EMSCRIPTEN_KEEPALIVE const char* moonlark_check_view(const char* name) {
  if (too_long(name)) return "the name is too long";
  return text_of(check_view_name(name));
}

// Chooses the view `name` as i would (the address's ?view=): shown wherever
// the frame's scene has it. "" chooses the plain picture. 0 for a name no
// scene has, which changes nothing.
EMSCRIPTEN_KEEPALIVE int moonlark_choose_view(const char* name) {
  if (too_long(name) || (*name != '\0' && !check_view_name(name).empty())) return 0;
  page_viewer().choose_view(name);
  return 1;
}

// The view chosen, whether or not the scene on the page has it ("" plain).
EMSCRIPTEN_KEEPALIVE const char* moonlark_chosen_view() { return page_viewer().chosen_view().c_str(); }

// The view over the frame on the page ("" plain) and its caption, as the
// overlay writes it ("grid — patch warp").
EMSCRIPTEN_KEEPALIVE const char* moonlark_view_shown() {
  const int64_t shown = shown_frame();
  return text_of(shown < 0 ? std::string() : page_viewer().view_at(shown));
}
EMSCRIPTEN_KEEPALIVE const char* moonlark_view_caption() {
  const int64_t shown = shown_frame();
  return text_of(shown < 0 ? std::string() : page_viewer().view_caption(shown));
}

// The view shown over the frame on the page, drawn from it at width x height
// as RGBA (4:3 inside that size, black around it, as `frames --view --size`
// draws it). Null for the plain picture, before the first frame, and for a
// size outside 16x12 .. 1280x960.
EMSCRIPTEN_KEEPALIVE const uint8_t* moonlark_draw_view(int width, int height) {
  WebBackend* show = page_show();
  if (!show || show->shown_position() < 0) return nullptr;
  if (width < kSmallestWidth || height < kSmallestHeight || width > kLargestWidth || height > kLargestHeight)
    return nullptr;
  const std::string name = page_viewer().view_at(show->shown_position());
  if (name.empty()) return nullptr;
  static std::vector<uint8_t> rgb, rgba;
  if (!draw_step_view_picture(show->shown_step(), show->vga(), show->dac(),
                              static_cast<int32_t>(show->shown_position()), name, width, height, &rgb))
    return nullptr;
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  rgba.resize(pixels * 4);
  const uint8_t* from = rgb.data();
  uint8_t* to = rgba.data();
  for (size_t i = 0; i < pixels; ++i, from += 3, to += 4) {
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
    to[3] = 255;
  }
  return rgba.data();
}

// The key list that ? and h show or hide, one key a line; 0 or 1 whether it
// is shown.
EMSCRIPTEN_KEEPALIVE int moonlark_keys_shown() { return page_viewer().keys_shown() ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE const char* moonlark_key_list() {
  std::string lines;
  for (const std::string& line : viewer_key_list()) lines += line + "\n";
  return text_of(std::move(lines));
}

}  // extern "C"
