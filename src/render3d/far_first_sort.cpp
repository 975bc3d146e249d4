// The painter's order as frames sort it: the SSE2 form where the machine has
// it and the keys fit its 16-bit lanes, else the scalar exchange sort. Both
// leave the same order, ties included.
#include "render3d/mesh_pipeline.h"

void sort_faces_far_first(visible_face_list& list) {
#if defined(__SSE2__)
  if (sort_faces_far_first_sse2(list)) return;
#endif
  sort_faces_far_first_scalar(list);
}
