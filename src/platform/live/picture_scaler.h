// Our own scaling of the 320x200 picture to its size on screen, for
// renderers without a GPU behind them. Two filters:
// - nearest: each output pixel shows the source pixel under its left/top
//   edge's position (x * 320 / w), the look Moonlark always had;
// - sharp: nearest-neighbour to the largest whole multiple that fits, then
//   linear to the final size, so every source pixel is the same size and
//   only the one output pixel on each edge between two source pixels blends.
// A GPU renderer does the same with two textures (presenter.cpp).
#pragma once

#include <cstdint>
#include <vector>

enum class ScaleFilter { kSharp, kNearest };

// How each output pixel along one axis samples the source: source index a
// and the weight (0..256) of source a + 1 beside it.
struct AxisSamples {
  std::vector<int> index;
  std::vector<int> weight;
};
AxisSamples axis_samples(int source, int out, ScaleFilter filter);

// The largest whole multiple of `source` that fits in `out` (at least 1).
int whole_multiple(int source, int out);

// Scales the 320x200 indexed picture through `argb` (256 colours) into
// `out` (out_w x out_h, `pitch` bytes a row). `row_scratch` is reused.
void scale_picture(const uint8_t* pixels, const uint32_t* argb, const AxisSamples& xs, const AxisSamples& ys,
                   uint8_t* out, int pitch, std::vector<uint32_t>* row_scratch);
