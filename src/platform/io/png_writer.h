// Writes frames as PNG files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Dac;

// An 8-bit indexed PNG of a 320x200 frame whose palette is the DAC, each
// component widened by dac_to_rgb8, encoded in memory, with a pHYs chunk of
// 6:5 pixels per unit (each pixel 1.2 times as tall as wide: the 4:3 screen).
// Encoding touches no shared state, so frames can be encoded on many
// threads at once.
std::vector<uint8_t> encode_indexed_png(const uint8_t* frame, const Dac& dac);
// A 24-bit RGB PNG of width x height pixels, encoded in memory.
std::vector<uint8_t> encode_rgb_png(const uint8_t* rgb, int width, int height);

// Writes frame as an indexed PNG file at `path`, whole or not at all.
bool write_indexed_png(const std::string& path, const uint8_t* frame, const Dac& dac,
                       std::string* error);
