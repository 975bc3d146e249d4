// Writes frames as PNG files.
#pragma once

#include <cstdint>
#include <string>

struct Dac;

// An 8-bit indexed PNG of a 320x200 frame whose palette is the DAC, each
// 6-bit component c written as (c << 2) | (c >> 4). Returns false (with a
// reason) on failure; a failed write leaves no file behind.
bool write_indexed_png(const std::string& path, const uint8_t* frame, const Dac& dac,
                       std::string* error);
// A 24-bit RGB PNG of width x height pixels.
bool write_rgb_png(const std::string& path, const uint8_t* rgb, int width, int height,
                   std::string* error);

inline uint8_t dac_to_8bit(uint8_t c) { return static_cast<uint8_t>((c << 2) | (c >> 4)); }
