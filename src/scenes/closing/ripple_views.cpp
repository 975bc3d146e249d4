// The ripple's views: `heights`, buffer_b's water heights as the refraction
// read them (after smoothing), and `plates`, where the name plates and the
// caption sit, the plate in back_buffer this frame drawn bright.
#include <cstring>

#include "frame/shared.h"
#include "scenes/closing/greetings_bitmaps.h"
#include "scenes/closing/ripple.h"
#include "scenes/draw_kit.h"
#include "scenes/scene_views.h"

namespace {

// The wave table spans 109..147; smoothing takes up to one step off.
constexpr int kLowest = 100, kHighest = 150;

void draw_heights(const ViewFrame&, ViewCanvas& canvas) {
  draw_field(canvas, whole_canvas(canvas), kScreenWidth, kScreenHeight, [](int x, int y) {
    if (y < ripple::kFirstRow || y > ripple::kLastRow) return Rgb{0, 0, 0};
    return ramp_of(buffer_b[y * kScreenWidth + x], kLowest, kHighest);
  });
}

// True if every byte of the bitmap stands at its place in `frame`: the plate
// (or caption) was copied there and nothing has been drawn over it.
bool bitmap_in(const PlateBitmap& bitmap, const uint8_t* frame) {
  for (int row = 0; row < bitmap.height; ++row)
    if (std::memcmp(frame + (bitmap.row + row) * kScreenWidth + bitmap.column, bitmap.pixels + row * bitmap.width,
                    static_cast<size_t>(bitmap.width)) != 0)
      return false;
  return true;
}

void draw_plates(const ViewFrame& frame, ViewCanvas& canvas) {
  draw_frame(canvas, whole_canvas(canvas), frame, 40);
  const FieldMap map = field_map(whole_canvas(canvas), kScreenWidth, kScreenHeight);
  const int stroke = stroke_for(canvas);
  auto outline = [&](const PlateBitmap& b, Rgb colour, int thickness) {
    outline_rect(canvas, map.x(b.column), map.y(b.row), map.x(b.column + b.width) - 1, map.y(b.row + b.height) - 1,
                 colour, thickness);
  };
  // Each plate's place; the one this frame drew over the water stands out.
  for (const PlateBitmap& plate : name_plates) {
    const bool drawn = bitmap_in(plate, back_buffer);
    outline(plate, drawn ? Rgb{255, 230, 80} : Rgb{110, 110, 130}, drawn ? 3 * stroke : stroke);
  }
  outline(greetings_caption, bitmap_in(greetings_caption, frame.screen) ? Rgb{120, 230, 255} : Rgb{110, 110, 130}, stroke);
}

const SceneView kViews[] = {
    {"heights", "buffer_b: the water heights after smoothing", draw_heights},
    {"plates", "where the name plates and the caption sit; this frame's plate bright", draw_plates},
    palette_view,
};

}  // namespace

const SceneViewSet ripple_views = {"ripple_scene", "ripple greetings", kViews, 3};
