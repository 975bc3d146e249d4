// The icon's picture as a function of position, drawn at any size.
#pragma once

#include <cstdint>
#include <vector>

// width * width RGB bytes, top row first: a dark blue square with a crescent
// moon at the upper right, a few stars, and a bird in flight below the moon.
std::vector<uint8_t> paint_icon(int width);
