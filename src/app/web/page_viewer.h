// What the page's entry points share (web_main.cpp, web_views.cpp): the
// page's one viewer core and the show running on the page.
#pragma once

#include <cstddef>

class Viewer;
class WebBackend;

Viewer& page_viewer();
// The running show's backend; nullptr while no show runs.
WebBackend* page_show();

// The longest text an entry point takes (a scene's name, a time, a frame
// number or a view's name are far shorter). The page refuses a longer
// parameter before it calls us; one that comes all the same is refused here,
// never read further.
constexpr size_t kLongestText = 64;
bool too_long(const char* text);
