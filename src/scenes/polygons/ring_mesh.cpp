#include "scenes/polygons/ring_mesh.h"

#include <cmath>
#include <numbers>

#include "render3d/mesh_normals.h"

namespace {

constexpr float kRingRadius = 250.0f;
constexpr float kTubeRadius = 95.0f;
constexpr float kExponentScale = 1.4f;
constexpr float kMorphSpeed = 0.009408415f;  // radians per tick

Vec3 model_vertices[kRingVertices];
Vec3 model_normals[kRingVertices];
mesh_face faces[kRingFaces];
Vec3 camera_vertices[kRingVertices];
Vec3 camera_normals[kRingVertices];
ScreenPoint screen_points[kRingVertices];

// ln|cos| with the sign of cos, and the same for sin, at the 16 angles. At the
// zeros both are exactly 0, so e^(n*log) * sign is exactly 0 there for every
// exponent, 0 included; computed cosines would only come near.
float log_cos[kRingSteps], sign_cos[kRingSteps];
float log_sin[kRingSteps], sign_sin[kRingSteps];

bool built = false;

int vertex_index(int j, int i) { return kRingSteps * j + i; }

void build_shape_tables() {
  for (int m = 0; m < kRingSteps; ++m) {
    const long double angle = 2 * std::numbers::pi_v<long double> * m / kRingSteps;
    const long double c = std::cos(angle);
    const long double s = std::sin(angle);
    const bool cos_zero = m % 8 == 4;
    const bool sin_zero = m % 8 == 0;
    log_cos[m] = cos_zero ? 0.0f : static_cast<float>(std::log(std::fabs(c)));
    sign_cos[m] = cos_zero ? 0.0f : (c < 0 ? -1.0f : 1.0f);
    log_sin[m] = sin_zero ? 0.0f : static_cast<float>(std::log(std::fabs(s)));
    sign_sin[m] = sin_zero ? 0.0f : (s < 0 ? -1.0f : 1.0f);
  }
}

void build_faces() {
  for (int j = 0; j < kRingSteps; ++j) {
    const int j1 = (j + 1) % kRingSteps;
    for (int i = 0; i < kRingSteps; ++i) {
      const int i1 = (i + 1) % kRingSteps;
      // Two cells of one ramp, two of the other around the tube, shifted by
      // two cells from one ring step to the next.
      const int32_t base = ((i / 2) + j) % 2 == 0 ? 128 : 0;
      mesh_face* cell = &faces[2 * vertex_index(j, i)];
      cell[0] = {vertex_index(j, i1), vertex_index(j1, i1), vertex_index(j, i), base};
      cell[1] = {vertex_index(j1, i1), vertex_index(j1, i), vertex_index(j, i), base};
    }
  }
}

}  // namespace

poly_mesh ring_mesh = {kRingVertices, kRingFaces,     model_vertices, model_normals,
                       faces,         camera_vertices, camera_normals, screen_points};

void ring_vertices_for_exponents(float p, float q) {
  // Each factor depends on one angle only: 4 x 16 exponentials give all 256
  // vertices the same values as working each vertex out on its own.
  long double tube_cos[kRingSteps], tube_sin[kRingSteps];
  long double ring_cos[kRingSteps], ring_sin[kRingSteps];
  for (int m = 0; m < kRingSteps; ++m) {
    tube_cos[m] = std::exp(static_cast<long double>(p) * log_cos[m]) * sign_cos[m];
    tube_sin[m] = std::exp(static_cast<long double>(p) * log_sin[m]) * sign_sin[m];
    ring_cos[m] = std::exp(static_cast<long double>(q) * log_cos[m]) * sign_cos[m];
    ring_sin[m] = std::exp(static_cast<long double>(q) * log_sin[m]) * sign_sin[m];
  }
  for (int j = 0; j < kRingSteps; ++j) {
    for (int i = 0; i < kRingSteps; ++i) {
      // rho: the tube point's distance from the ring's axis.
      const long double rho = kRingRadius + kTubeRadius * tube_cos[i];
      model_vertices[vertex_index(j, i)] = {static_cast<float>(ring_cos[j] * rho),
                                            static_cast<float>(ring_sin[j] * rho),
                                            static_cast<float>(kTubeRadius * tube_sin[i])};
    }
  }
}

void generate_ring_vertices(int32_t t) {
  const long double w = static_cast<long double>(t) * kMorphSpeed;
  const float p = static_cast<float>(kExponentScale * (1 + std::cos(w)));
  const float q = static_cast<float>(kExponentScale * (1 + std::sin(w)));
  ring_vertices_for_exponents(p, q);
}

void build_ring_mesh() {
  if (built) return;
  build_shape_tables();
  build_faces();
  ring_vertices_for_exponents(1.0f, 1.0f);  // the plain torus
  compute_vertex_normals(model_vertices, kRingVertices, faces, kRingFaces, model_normals);
  built = true;
}

ScenePalette ring_palette() { return two_ramp_palette({48, 54, 48}, {48, 48, 5}); }
