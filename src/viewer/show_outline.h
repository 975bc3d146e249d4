// The show as the viewer moves through it: its chapters (the scenes, in
// order) and its length in frames, told by the driver once at start-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ShowOutline {
  std::vector<std::string> titles;
  std::vector<int64_t> starts;  // first frame of each chapter, ascending
  int64_t frames = 0;
  // Each chapter's "how it's made" views in the order i steps through them,
  // and the name the view's caption gives the scene ("patch warp"); empty
  // where the show offers none.
  std::vector<std::vector<std::string>> views;
  std::vector<std::string> view_titles;
  // The chapter that holds `frame` (the first one before it starts).
  size_t chapter_at(int64_t frame) const;
  int64_t last_frame() const { return frames > 0 ? frames - 1 : 0; }
};
