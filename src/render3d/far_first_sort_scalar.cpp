// The painter's order as the rule is written: an exchange sort whose tie
// order is part of the picture. For i < j, entries i and j swap when
// key[i] < key[j].
#include <utility>

#include "render3d/mesh_pipeline.h"

void sort_faces_far_first_scalar(visible_face_list& list) {
  for (int i = 0; i + 1 < list.count; ++i) {
    for (int j = i + 1; j < list.count; ++j) {
      if (list.entries[i].key < list.entries[j].key) std::swap(list.entries[i], list.entries[j]);
    }
  }
}
