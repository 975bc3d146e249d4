/*
 * Moves the scene catalogue's views and titles into the backend and installs a drawing callback
 * that captures nothing, so it depends on no local here.
 */
#include "app/live_views.h"

#include "app/view_catalogue.h"
#include "app/view_picture.h"
#include "platform/live/live_backend.h"

void attach_scene_views(LiveBackend& backend) {
  ViewCatalogue catalogue = scene_view_catalogue();
  backend.set_view_catalogue(std::move(catalogue.views), std::move(catalogue.titles));
  backend.draw_view = [](const LiveViewRequest& r, std::vector<uint8_t>* rgb) {
    return draw_step_view_picture(r.step, r.screen, r.dac, r.ticks, r.name, r.width, r.height, rgb);
  };
}
