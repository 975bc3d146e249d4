// Per-vertex normals from a mesh's faces.
#pragma once

#include "render3d/poly_mesh.h"

// Normal k is the normalised sum of the unit face normals, (b - a) x (c - a),
// of the faces that use vertex k. With the meshes' winding these point into
// the solid, which is what the light expects.
void compute_vertex_normals(const Vec3* vertices, int vertex_count, const mesh_face* faces,
                            int face_count, Vec3* normals);
