/*
 * Computes a shading normal for each vertex by adding up the unit normals of the faces that use it
 * and scaling the sum back to length 1. Sums stay in extended precision and are rounded to float
 * on the final store.
 */
#include "render3d/mesh_normals.h"

#include <cmath>
#include <initializer_list>

namespace {

struct WideVec {
  long double x = 0, y = 0, z = 0;
};

WideVec difference(const Vec3& a, const Vec3& b) {
  return {static_cast<long double>(a.x) - b.x, static_cast<long double>(a.y) - b.y,
          static_cast<long double>(a.z) - b.z};
}

WideVec unit(const WideVec& v) {
  const long double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (length == 0) return {};  // a face without area adds no direction
  return {v.x / length, v.y / length, v.z / length};
}

}  // namespace

void compute_vertex_normals(const Vec3* vertices, int vertex_count, const mesh_face* faces,
                            int face_count, Vec3* normals) {
  // Starts at zero through the member defaults; vertex_count and the face corners must stay within
  // kMaxMeshVertices.
  WideVec sums[kMaxMeshVertices];
  for (int f = 0; f < face_count; ++f) {
    const mesh_face& face = faces[f];
    const WideVec u = difference(vertices[face.b], vertices[face.a]);
    const WideVec v = difference(vertices[face.c], vertices[face.a]);
    // The cross product's sign follows the winding: corners (0,0,0), (1,0,0), (0,1,0) give
    // (0,0,1). Scaling to unit length first makes large and small faces count equally.
    const WideVec n = unit({u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x});
    for (int corner : {face.a, face.b, face.c}) {
      sums[corner].x += n.x;
      sums[corner].y += n.y;
      sums[corner].z += n.z;
    }
  }
  for (int k = 0; k < vertex_count; ++k) {
    // A vertex in no face, or whose face normals cancel exactly, gets a zero normal.
    const WideVec n = unit(sums[k]);
    normals[k] = {static_cast<float>(n.x), static_cast<float>(n.y), static_cast<float>(n.z)};
  }
}
