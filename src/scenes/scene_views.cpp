/*
 * Finds a scene's views by linear search over one table of pointers to the scenes' sets. find_view
 * first resolves the step to its set and compares names only inside it, while is_view_name looks
 * through the sets of every scene. Returned pointers refer to the sets' own entries, not to
 * copies.
 */
#include "scenes/scene_views.h"

#include <cstring>

const SceneViewSet* const scene_view_sets[] = {
    &title_card_views, &blob_curve_views,   &warp_views,  &refraction_views, &lens_views,
    &morphing_ring_views, &twin_capsule_views, &swirl_views, &ripple_views,     &end_card_views,
};
const size_t scene_view_set_count = sizeof(scene_view_sets) / sizeof(scene_view_sets[0]);

const SceneViewSet* views_of_step(const char* step) {
  if (step == nullptr) return nullptr;
  for (const SceneViewSet* set : scene_view_sets)
    if (std::strcmp(set->step, step) == 0) return set;
  return nullptr;
}

const SceneView* find_view(const char* step, const char* name) {
  const SceneViewSet* set = views_of_step(step);
  if (set == nullptr || name == nullptr) return nullptr;
  for (size_t i = 0; i < set->count; ++i)
    if (std::strcmp(set->views[i].name, name) == 0) return &set->views[i];
  return nullptr;
}

// name must not be null: it goes straight to strcmp.
bool is_view_name(const char* name) {
  for (const SceneViewSet* set : scene_view_sets)
    for (size_t i = 0; i < set->count; ++i)
      if (std::strcmp(set->views[i].name, name) == 0) return true;
  return false;
}
