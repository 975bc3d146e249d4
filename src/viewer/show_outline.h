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
  // The chapter that holds `frame` (the first one before it starts).
  size_t chapter_at(int64_t frame) const;
  int64_t last_frame() const { return frames > 0 ? frames - 1 : 0; }
};
