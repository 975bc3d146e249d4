#include "app/live_views.h"

#include <string>
#include <vector>

#include "app/view_picture.h"
#include "driver/show_position.h"
#include "platform/live/live_backend.h"
#include "scenes/scene_views.h"

void attach_scene_views(LiveBackend& backend) {
  std::vector<std::vector<std::string>> views(show_chapter_count);
  std::vector<std::string> titles(show_chapter_count);
  for (size_t c = 0; c < show_chapter_count; ++c)
    if (const SceneViewSet* set = views_of_step(show_chapters[c].scene)) {
      titles[c] = set->title;
      for (size_t v = 0; v < set->count; ++v) views[c].emplace_back(set->views[v].name);
    }
  backend.set_view_catalogue(std::move(views), std::move(titles));
  backend.draw_view = [](const LiveViewRequest& r, std::vector<uint8_t>* rgb) {
    return draw_step_view_picture(r.step, r.screen, r.dac, r.ticks, r.name, r.width, r.height, rgb);
  };
}
