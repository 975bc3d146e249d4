#include "scenes/polygons/capsule_mesh.h"

#include <cmath>
#include <numbers>

#include "render3d/mesh_normals.h"

namespace {

constexpr long double kPi = std::numbers::pi_v<long double>;
constexpr float kRadius = 320.0f / 3.0f;
constexpr float kHalfLength = 448.0f / 3.0f;  // where the cylinder meets the caps
constexpr float kCapDepth = 224.0f / 3.0f;

Vec3 model_vertices[kCapsuleVertices];
Vec3 model_normals[kCapsuleVertices];
mesh_face faces[kCapsuleFaces];

struct WorkArrays {
  Vec3 camera_vertices[kCapsuleVertices];
  Vec3 camera_normals[kCapsuleVertices];
  ScreenPoint screen_points[kCapsuleVertices];
};
WorkArrays work_a, work_b;

bool built = false;

// The first vertex of each ring, in stored order: the low cap (rings at
// -149.333, -186.667, -213.997), the high cap (213.997, 186.667, 149.333),
// then the cylinder (-89.6, -29.867, 29.867, 89.6).
enum RingId { kLowRim, kLowMiddle, kLowTip, kHighTip, kHighMiddle, kHighRim, kCyl0, kCyl1, kCyl2, kCyl3 };
constexpr int kRingFirst[10] = {1, 15, 29, 44, 58, 72, 86, 100, 114, 128};

// One vertex ring: z and radius, stretched in y so its top and bottom
// vertices reach y = +-R.
void place_ring(int first, long double z, long double radius) {
  const long double stretch = 1 / std::sin(3 * kPi / 7);
  for (int k = 0; k < kCapsuleRingSize; ++k) {
    const long double a = 2 * kPi * k / kCapsuleRingSize;
    model_vertices[first + k] = {static_cast<float>(radius * std::cos(a)),
                                 static_cast<float>(radius * std::sin(a) * stretch),
                                 static_cast<float>(z)};
  }
}

void build_vertices() {
  model_vertices[kCapsuleLowPole] = {0, 0, -(kHalfLength + kCapDepth)};
  model_vertices[kCapsuleHighPole] = {0, 0, kHalfLength + kCapDepth};
  const long double cap_angles[3] = {0, kPi / 6, kPi / 3};  // 0, 30, 60 degrees
  for (int n = 0; n < 3; ++n) {
    const long double z = kHalfLength + static_cast<long double>(kCapDepth) * std::sin(cap_angles[n]);
    const long double radius = static_cast<long double>(kRadius) * std::cos(cap_angles[n]);
    place_ring(kRingFirst[kLowRim + n], -z, radius);
    place_ring(kRingFirst[kHighRim - n], z, radius);
  }
  const long double spacing = 2 * static_cast<long double>(kHalfLength) / 5;
  for (int n = 0; n < 4; ++n) place_ring(kRingFirst[kCyl0 + n], -kHalfLength + spacing * (n + 1), kRadius);
}

// Colour base of slot k in layer m (layers counted from the low pole's fan,
// m = 0, to the high pole's, m = 10): a chequerboard.
int32_t chequer(int layer, int slot) { return (slot + layer) % 2 == 0 ? 128 : 0; }

int next_position(int k) { return (k + 1) % kCapsuleRingSize; }

// The band between ring `low` (smaller z) and ring `high`: each slot's quad is
// split along its low-k to high-(k+1) diagonal, so corners run clockwise from
// outside.
mesh_face* add_band(mesh_face* out, int low, int high, int layer) {
  for (int k = 0; k < kCapsuleRingSize; ++k) {
    const int k1 = next_position(k);
    const int32_t base = chequer(layer, k);
    *out++ = {low + k, high + k, high + k1, base};
    *out++ = {low + k1, low + k, high + k1, base};
  }
  return out;
}

// A pole's fan: the same split with one side of the band shrunk to the pole.
mesh_face* add_low_fan(mesh_face* out, int pole, int ring, int layer) {
  for (int k = 0; k < kCapsuleRingSize; ++k) {
    *out++ = {ring + next_position(k), pole, ring + k, chequer(layer, k)};
  }
  return out;
}

mesh_face* add_high_fan(mesh_face* out, int ring, int pole, int layer) {
  for (int k = 0; k < kCapsuleRingSize; ++k) {
    *out++ = {ring + next_position(k), ring + k, pole, chequer(layer, k)};
  }
  return out;
}

void build_faces() {
  const int* r = kRingFirst;
  mesh_face* out = faces;
  // The low cap, from the rim toward the pole, then the high pole's fan and
  // cap, then the cylinder from low to high.
  out = add_band(out, r[kLowMiddle], r[kLowRim], 2);
  out = add_band(out, r[kLowTip], r[kLowMiddle], 1);
  out = add_low_fan(out, kCapsuleLowPole, r[kLowTip], 0);
  out = add_high_fan(out, r[kHighTip], kCapsuleHighPole, 10);
  out = add_band(out, r[kHighMiddle], r[kHighTip], 9);
  out = add_band(out, r[kHighRim], r[kHighMiddle], 8);
  out = add_band(out, r[kLowRim], r[kCyl0], 3);
  out = add_band(out, r[kCyl0], r[kCyl1], 4);
  out = add_band(out, r[kCyl1], r[kCyl2], 5);
  out = add_band(out, r[kCyl2], r[kCyl3], 6);
  out = add_band(out, r[kCyl3], r[kHighRim], 7);
}

}  // namespace

poly_mesh capsule_a = {kCapsuleVertices,      kCapsuleFaces,        model_vertices,
                       model_normals,         faces,                work_a.camera_vertices,
                       work_a.camera_normals, work_a.screen_points};
poly_mesh capsule_b = {kCapsuleVertices,      kCapsuleFaces,        model_vertices,
                       model_normals,         faces,                work_b.camera_vertices,
                       work_b.camera_normals, work_b.screen_points};

void build_capsule_mesh() {
  if (built) return;
  build_vertices();
  build_faces();
  compute_vertex_normals(model_vertices, kCapsuleVertices, faces, kCapsuleFaces, model_normals);
  built = true;
}

ScenePalette capsule_palette() { return two_ramp_palette({48, 54, 48}, {48, 5, 18}); }
