// The swirl's view: `rings`, the angle each pixel is turned by this frame,
// its ring in buffer_c picking the entry of swirl_angles, in a signed
// false colour (blue one way, orange the other, black unturned).
#include <cmath>

#include "frame/shared.h"
#include "scenes/closing/swirl_band.h"
#include "scenes/draw_kit.h"
#include "scenes/scene_views.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

void draw_rings(const ViewFrame&, ViewCanvas& canvas) {
  // One angle per ring, not per pixel: 160 arc tangents.
  double angle[kSwirlRings];
  for (int k = 0; k < kSwirlRings; ++k) angle[k] = std::atan2(swirl_angles[k].sine, swirl_angles[k].cosine);
  Rgb colour[256];
  for (int v = 0; v < 256; ++v) colour[v] = v < kSwirlRings ? signed_of(angle[v], kPi) : Rgb{255, 255, 255};
  draw_field(canvas, whole_canvas(canvas), kScreenWidth, kScreenHeight, [&](int x, int y) {
    // The band alone is drawn through the rings.
    if (y < swirl::kFirstRow || y > swirl::kLastRow) return Rgb{0, 0, 0};
    return colour[buffer_c[y * kScreenWidth + x]];
  });
}

const SceneView kViews[] = {
    {"rings", "the ring table's turn per pixel this frame, signed false colour", draw_rings},
    palette_view,
};

}  // namespace

const SceneViewSet swirl_views = {"swirl_scene", "swirl", kViews, 2};
