// Shared by the warp tests: the warp's border points and edge samples as the
// scene has them at a tick, and the box each border point moves in.
#pragma once

#include <cstdint>

#include "frame/shared.h"
#include "scenes/middle/warp.h"

namespace warp_fixtures {

// Moves the points to tick `t` and samples the four edges from them.
inline void warp_at(int32_t t) {
  ticks.store(t);
  animate_warp_points();
  sample_warp_edges();
}

struct Box {
  int point;
  float x0, x1, y0, y1;
};
// Where each border point may go.
inline constexpr Box kPointBoxes[] = {
    {0, 0, 0, 0, 0},         {1, 86, 126, 20, 40},    {2, 173, 253, 0, 40},
    {3, 319, 319, 0, 0},     {4, 279, 319, 100, 100}, {5, 319, 319, 199, 199},
    {6, 193, 233, 159, 199}, {7, 86, 126, 149, 189},  {8, 20, 80, 154, 184},
    {9, 0, 40, 100, 100},    {10, 0, 0, 0, 0},
};

}  // namespace warp_fixtures
