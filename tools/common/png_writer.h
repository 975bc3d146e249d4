// Writes 8-bit RGB PNG files for the asset tools' previews.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// rgb holds width * height * 3 bytes, top row first. Returns false on failure.
bool write_rgb_png(const std::string& path, int width, int height,
                   const std::vector<uint8_t>& rgb);

// Nearest-neighbour enlargement, so small bitmaps can be inspected.
std::vector<uint8_t> enlarge_rgb(const std::vector<uint8_t>& rgb, int width,
                                 int height, int factor);
