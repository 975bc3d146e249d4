#include "scenes/polygons/morphing_ring_scene.h"

#include "frame/shared.h"
#include "render3d/mesh_pipeline.h"
#include "scenes/polygons/poly_scene_loop.h"
#include "scenes/polygons/ring_mesh.h"

namespace {

// Radians per tick; the slow spin is a third of the fast one.
constexpr float kFastSpin = 0.0203849f;
constexpr float kSlowSpin = 0.006794967f;
constexpr float kOffsetX = -50.0f;
constexpr float kOffsetY = 0.0f;
constexpr float kOffsetZ = 160.0f;

FadePaletteSet ring_fades;

float angle(int32_t t, float speed) {
  return static_cast<float>(static_cast<long double>(t) * speed);
}

}  // namespace

void place_ring(int32_t t) {
  generate_ring_vertices(t);
  const EulerAngles spin = {angle(t, kSlowSpin), -angle(t, kFastSpin), angle(t, kFastSpin)};
  const EulerAngles swing = {-angle(t, kFastSpin), angle(t, kFastSpin), angle(t, kSlowSpin)};
  place_mesh(ring_mesh, make_object_matrices(spin, kOffsetX, kOffsetY, kOffsetZ, swing));
}

void ring_render_step() {
  place_ring(ticks.load());
  // The ring is not convex: its faces need the depth sort.
  draw_mesh_sorted(ring_mesh);
}

void morphing_ring_scene() {
  build_ring_mesh();
  fade_palettes(ring_palette(), ring_fades);
  poly_scene_loop(ring_render_step, ring_fades, kRingFadeInEnd, kRingHoldEnd, kRingFadeOutEnd);
}
