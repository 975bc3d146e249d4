// Writes frames as PNG files.
#pragma once

#include <cstdint>
#include <string>

struct Dac;

// An 8-bit indexed PNG of a 320x200 frame whose palette is the DAC, each
// component widened by dac_to_rgb8. Returns false (with a
// reason) on failure; a failed write leaves no file behind.
bool write_indexed_png(const std::string& path, const uint8_t* frame, const Dac& dac,
                       std::string* error);
// A 24-bit RGB PNG of width x height pixels.
bool write_rgb_png(const std::string& path, const uint8_t* rgb, int width, int height,
                   std::string* error);
