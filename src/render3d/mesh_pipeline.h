// From camera-space geometry to filled triangles: projection, back-face
// culling, lighting, the painter's depth sort and the draw calls.
#pragma once

#include <cstdint>

#include "render3d/mat4.h"
#include "render3d/poly_mesh.h"

// The light, a unit vector along (1, 1, 1.6) in camera space.
inline constexpr float kLightX = 0.46829289f;
inline constexpr float kLightY = 0.46829289f;
inline constexpr float kLightZ = 0.74926865f;

void transform_points(const Vec3* source, Vec3* destination, int count, const mat4& m);
// Perspective from an eye at z = -800 onto the 320x200 frame: k = 256 / (800 +
// z), X = x*k + 160, Y = y*k + 100, rounded to nearest, halves to even.
void project_points(const Vec3* camera_points, ScreenPoint* screen_points, int count);
// True when the face runs clockwise on the screen; edge-on faces are hidden.
bool face_visible(const ScreenPoint* screen_points, const mesh_face& face);
// 0..64 from the normal's dot product with the light; 5 for a corner facing
// away from the light (only negative products get the floor).
int32_t vertex_shade(const Vec3& camera_normal);

void collect_visible_faces(const poly_mesh& mesh, visible_face_list& list);
// Far to near by an exchange sort; equal keys keep the order this sort leaves.
// sort_faces_far_first is what frames call. sort_faces_far_first_scalar is
// the exchange sort as written; sort_faces_far_first_sse2 gives its order
// eight keys at a time and returns false, sorting nothing, when the keys span
// more than its 16-bit lanes hold (32000).
void sort_faces_far_first(visible_face_list& list);
void sort_faces_far_first_scalar(visible_face_list& list);
bool sort_faces_far_first_sse2(visible_face_list& list);

// The mesh's work arrays must hold this frame's camera-space normals and
// screen points. Sorted: visible faces far to near (for a non-convex mesh).
// Unsorted: visible faces in stored order (enough for a convex one).
void draw_mesh_sorted(const poly_mesh& mesh);
// The visible faces the last draw_mesh_sorted filled, in the order it filled
// them: its own work list, kept until the next call (the views read it).
const visible_face_list& sorted_faces_drawn();
void draw_mesh_unsorted(const poly_mesh& mesh);

// Moves a mesh's model into camera space with the object's matrices and
// projects it: the steps every object takes before it is drawn.
void place_mesh(const poly_mesh& mesh, const ObjectMatrices& matrices);
