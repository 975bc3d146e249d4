// The faces the last polygon frame filled, in the order the filler filled
// them, for the polygon scenes' views and their checks.
#pragma once

#include "render3d/poly_mesh.h"

struct DrawnFace {
  const poly_mesh* mesh;
  int face;
};
inline constexpr int kMaxDrawnFaces = 2 * kMaxMeshFaces;

// The ring: the pipeline's far-first list of its last sorted draw.
int ring_faces_drawn(DrawnFace* out);
// The capsules: the farther capsule's visible faces in stored order, then the
// nearer one's, as capsules_render_step drew them from the placed meshes.
int capsule_faces_drawn(DrawnFace* out);
