/*
 * Builds the catalogue by chapter index: both lists are sized first, so a chapter whose step has
 * no view set keeps its empty entries.
 */
#include "app/view_catalogue.h"

#include "driver/show_position.h"
#include "scenes/scene_views.h"

ViewCatalogue scene_view_catalogue() {
  ViewCatalogue catalogue;
  catalogue.views.resize(show_chapter_count);
  catalogue.titles.resize(show_chapter_count);
  for (size_t c = 0; c < show_chapter_count; ++c)
    if (const SceneViewSet* set = views_of_step(show_chapters[c].scene)) {
      catalogue.titles[c] = set->title;
      for (size_t v = 0; v < set->count; ++v) catalogue.views[c].emplace_back(set->views[v].name);
    }
  return catalogue;
}
