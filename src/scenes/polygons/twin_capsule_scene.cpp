#include "scenes/polygons/twin_capsule_scene.h"

#include "frame/shared.h"
#include "render3d/mesh_pipeline.h"
#include "scenes/polygons/capsule_mesh.h"
#include "scenes/polygons/poly_scene_loop.h"

namespace {

// Radians per tick; the slow spin is a third of the fast one.
constexpr float kFastSpin = 0.017726f;
constexpr float kSlowSpin = 0.0059086666f;
// Each capsule sits this far out along z before the shared swing, so their
// centres stay exactly opposite each other.
constexpr float kOffsetA = 200.0f;
constexpr float kOffsetB = -200.0f;
constexpr float kMeanOfTwo = 0.5f;

FadePaletteSet capsule_fades;

float angle(int32_t t, float speed) {
  return static_cast<float>(static_cast<long double>(t) * speed);
}

float pole_depth(const poly_mesh& capsule) {
  const long double sum = static_cast<long double>(capsule.camera_vertices[kCapsuleLowPole].z) +
                          capsule.camera_vertices[kCapsuleHighPole].z;
  return static_cast<float>(sum * kMeanOfTwo);
}

}  // namespace

void place_capsules(int32_t t) {
  const EulerAngles spin_a = {angle(t, kSlowSpin), -angle(t, kFastSpin), angle(t, kFastSpin)};
  const EulerAngles swing = {-angle(t, kFastSpin), angle(t, kFastSpin), angle(t, kSlowSpin)};
  place_mesh(capsule_a, make_object_matrices(spin_a, 0, 0, kOffsetA, swing));
  // B spins with the swing's own angles.
  place_mesh(capsule_b, make_object_matrices(swing, 0, 0, kOffsetB, swing));
}

float capsule_depth_a() { return pole_depth(capsule_a); }
float capsule_depth_b() { return pole_depth(capsule_b); }

bool capsule_a_drawn_first(float depth_a, float depth_b) { return !(depth_a < depth_b); }

void capsules_render_step() {
  place_capsules(ticks.load());
  // Each capsule is convex: culling alone leaves no overlap within one. The
  // nearer capsule is drawn whole over the farther one.
  if (capsule_a_drawn_first(capsule_depth_a(), capsule_depth_b())) {
    draw_mesh_unsorted(capsule_a);
    draw_mesh_unsorted(capsule_b);
  } else {
    draw_mesh_unsorted(capsule_b);
    draw_mesh_unsorted(capsule_a);
  }
}

void twin_capsule_scene() {
  build_capsule_mesh();
  fade_palettes(capsule_palette(), capsule_fades);
  poly_scene_loop(capsules_render_step, capsule_fades, kCapsuleFadeInEnd, kCapsuleHoldEnd,
                  kCapsuleFadeOutEnd);
}
