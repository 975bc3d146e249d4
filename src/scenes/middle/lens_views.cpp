// The lens's view: `offsets`, where each pixel reads the picture, as arrows
// every 16 pixels from the pixel to the picture pixel it shows. The offset
// comes from the pixel's distance byte in buffer_c and this frame's
// lens_scales, rounded as the band was drawn.
#include "scenes/middle/lens_views.h"

#include <cmath>

#include "frame/shared.h"
#include "scenes/middle/lens.h"
#include "scenes/draw_kit.h"
#include "scenes/scene_views.h"

namespace {

constexpr int kSpacing = 16;

void draw_offsets(const ViewFrame& frame, ViewCanvas& canvas) {
  draw_frame(canvas, whole_canvas(canvas), frame, 45);
  const FieldMap map = field_map(whole_canvas(canvas), kScreenWidth, kScreenHeight);
  for (int y = 15 + kSpacing / 2; y <= 184; y += kSpacing)
    for (int x = kSpacing / 2; x < kScreenWidth; x += kSpacing) {
      const LensOffset o = lens_view_offset(x, y);
      const Rgb colour = ramp_of(std::hypot(o.dx, o.dy), 0, 40);
      draw_arrow(canvas, map.x(x + 0.5), map.y(y + 0.5), map.x(x + o.dx + 0.5), map.y(y + o.dy + 0.5), colour);
    }
}

const SceneView kViews[] = {
    {"offsets", "arrows every 16 px from each pixel to the picture pixel it shows", draw_offsets},
    palette_view,
};

}  // namespace

LensOffset lens_view_offset(int x, int y) {
  const uint8_t distance = buffer_c[y * kScreenWidth + x];
  // Bytes 0 (outside) and 255 (the centre) leave the pixel in place.
  const double scale = distance >= 1 && distance < 160 ? lens_scales[distance] : 1.0;
  const int dx = x - 160, dy = y - 100;
  return {static_cast<int>(std::nearbyint(dx * scale)) - dx, static_cast<int>(std::nearbyint(dy * scale)) - dy};
}

const SceneViewSet lens_views = {"lens_scene", "lens", kViews, 2};
