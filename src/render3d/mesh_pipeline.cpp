#include "render3d/mesh_pipeline.h"

#include <cmath>

#include "render3d/gouraud_filler.h"

namespace {

constexpr float kFocalFactor = 256.0f;
constexpr float kEyeDistance = 800.0f;
constexpr float kCentreX = 160.0f;
constexpr float kCentreY = 100.0f;
constexpr float kShadeScale = 64.0f;
constexpr int32_t kAwayFromLightShade = 5;
constexpr float kOneThird = 0.33333334f;

// Float-to-integer conversions round to nearest, halves to even, under the
// default rounding mode. The per-vertex work keeps its intermediates in double,
// wider than the single-precision values it reads and stores.
int32_t round_to_int(double v) { return static_cast<int32_t>(std::lrint(v)); }

// The frame's shades, one per vertex: a corner's shade depends on its vertex
// only, so it is worked out once however many faces share the vertex.
int32_t vertex_shades[kMaxMeshVertices];

void shade_vertices(const poly_mesh& mesh) {
  for (int v = 0; v < mesh.vertex_count; ++v) {
    vertex_shades[v] = vertex_shade(mesh.camera_normals[v]);
  }
}

tri_vertex corner(const poly_mesh& mesh, int32_t v, int32_t colour_base) {
  return {mesh.screen_points[v].x, mesh.screen_points[v].y, vertex_shades[v] + colour_base};
}

void fill_face(const poly_mesh& mesh, const mesh_face& f) {
  fill_gouraud_triangle(corner(mesh, f.a, f.colour_base), corner(mesh, f.b, f.colour_base),
                        corner(mesh, f.c, f.colour_base));
}

visible_face_list frame_faces;

}  // namespace

void transform_points(const Vec3* source, Vec3* destination, int count, const mat4& m) {
  for (int i = 0; i < count; ++i) {
    const double x = source[i].x;
    const double y = source[i].y;
    const double z = source[i].z;
    destination[i].x = static_cast<float>(x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0]);
    destination[i].y = static_cast<float>(x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1]);
    destination[i].z = static_cast<float>(x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2]);
  }
}

void project_points(const Vec3* camera_points, ScreenPoint* screen_points, int count) {
  for (int i = 0; i < count; ++i) {
    // No near-plane test: both scenes keep camera z above -700.
    const double k = kFocalFactor / (kEyeDistance + static_cast<double>(camera_points[i].z));
    screen_points[i].x = round_to_int(camera_points[i].x * k + kCentreX);
    screen_points[i].y = round_to_int(camera_points[i].y * k + kCentreY);
  }
}

bool face_visible(const ScreenPoint* p, const mesh_face& face) {
  const ScreenPoint& p0 = p[face.a];
  const ScreenPoint& p1 = p[face.b];
  const ScreenPoint& p2 = p[face.c];
  // The cross product in 32-bit arithmetic, formed wide and wrapped so that
  // far-off points cannot overflow.
  const int64_t wide = int64_t{p2.x - p1.x} * (p0.y - p1.y) - int64_t{p0.x - p1.x} * (p2.y - p1.y);
  return static_cast<int32_t>(wide) > 0;
}

int32_t vertex_shade(const Vec3& n) {
  const double d = static_cast<double>(n.x) * kLightX + static_cast<double>(n.y) * kLightY +
                   static_cast<double>(n.z) * kLightZ;
  if (d < 0) return kAwayFromLightShade;
  return round_to_int(static_cast<double>(kShadeScale) * d);
}

void collect_visible_faces(const poly_mesh& mesh, visible_face_list& list) {
  list.count = 0;
  for (int f = 0; f < mesh.face_count; ++f) {
    const mesh_face& face = mesh.faces[f];
    if (!face_visible(mesh.screen_points, face)) continue;
    const double z_sum = static_cast<double>(mesh.camera_vertices[face.a].z) +
                         mesh.camera_vertices[face.b].z + mesh.camera_vertices[face.c].z;
    list.entries[list.count++] = {f, round_to_int(z_sum * kOneThird)};
  }
}

void draw_mesh_sorted(const poly_mesh& mesh) {
  collect_visible_faces(mesh, frame_faces);
  sort_faces_far_first(frame_faces);
  shade_vertices(mesh);
  for (int e = 0; e < frame_faces.count; ++e) {
    fill_face(mesh, mesh.faces[frame_faces.entries[e].face]);
  }
}

const visible_face_list& sorted_faces_drawn() { return frame_faces; }

void draw_mesh_unsorted(const poly_mesh& mesh) {
  shade_vertices(mesh);
  for (int f = 0; f < mesh.face_count; ++f) {
    const mesh_face& face = mesh.faces[f];
    if (face_visible(mesh.screen_points, face)) fill_face(mesh, face);
  }
}

void place_mesh(const poly_mesh& mesh, const ObjectMatrices& matrices) {
  transform_points(mesh.model_vertices, mesh.camera_vertices, mesh.vertex_count,
                   matrices.object_matrix);
  transform_points(mesh.model_normals, mesh.camera_normals, mesh.vertex_count,
                   matrices.normal_matrix);
  project_points(mesh.camera_vertices, mesh.screen_points, mesh.vertex_count);
}
