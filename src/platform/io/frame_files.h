// Reading back what `moonlark frames` left in a folder: whether a frame's
// PNG is whole, and the text of its frames.csv.
#pragma once

#include <cstddef>
#include <string>

// True if `path` is a regular file that starts as a frame of ours does (the
// PNG signature and an IHDR of 320x200, 8-bit indexed) and ends with the
// IEND chunk, so it was written to its end. A frame's pixels are not decoded.
bool is_whole_frame_png(const std::string& path);

// The whole text of a regular file of at most `limit` bytes; false if there
// is none, it is larger, or it cannot be read.
bool read_small_text_file(const std::string& path, size_t limit, std::string* text);
