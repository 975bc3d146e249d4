// The refraction's views: `heights`, the two ring windows summed into
// buffer_s (160x100, each cell four screen pixels once doubled), and
// `smoothed`, buffer_b after the softening pass, the field whose slopes
// displace the picture. Both in one false-colour ramp over the sums' range.
#include "frame/shared.h"
#include "scenes/draw_kit.h"
#include "scenes/scene_views.h"

namespace {

// Each window holds ring values 0..52, so a sum is 0..104.
constexpr int kHighest = 104;

void draw_heights(const ViewFrame&, ViewCanvas& canvas) {
  draw_field(canvas, whole_canvas(canvas), 160, 100,
             [](int x, int y) { return ramp_of(buffer_s[y * 160 + x], 0, kHighest); });
}

void draw_smoothed(const ViewFrame&, ViewCanvas& canvas) {
  draw_field(canvas, whole_canvas(canvas), kScreenWidth, kScreenHeight,
             [](int x, int y) { return ramp_of(buffer_b[y * kScreenWidth + x], 0, kHighest); });
}

const SceneView kViews[] = {
    {"heights", "buffer_s: the two ring windows summed, before smoothing", draw_heights},
    {"smoothed", "buffer_b: the doubled heights after smoothing", draw_smoothed},
    palette_view,
};

}  // namespace

const SceneViewSet refraction_views = {"refraction_scene", "refraction", kViews, 3};
