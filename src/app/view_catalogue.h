// The scenes' "how it's made" views as the viewer core steps through them:
// each chapter's view names, in the order i takes them, and the name a
// view's caption gives its scene. The window and the page both hand this to
// their viewer, which knows no scene.
#pragma once

#include <string>
#include <vector>

struct ViewCatalogue {
  std::vector<std::vector<std::string>> views;  // per chapter of the show
  std::vector<std::string> titles;              // "patch warp"; "" for a chapter without views
};

ViewCatalogue scene_view_catalogue();
