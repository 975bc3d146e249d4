// Error diffusion from continuous tones to palette indices.
#pragma once

#include <cstdint>
#include <vector>

// tones: width * height values in [0, 1]. Returns indices 0..max_index, the
// tone scaled to the index range, with Floyd-Steinberg diffusion on
// alternating row directions so no worm patterns line up.
std::vector<uint8_t> diffuse_to_indices(const std::vector<double>& tones, int width, int height,
                                        int max_index);
