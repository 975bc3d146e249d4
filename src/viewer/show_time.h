// A position in the show as people read it: m:ss.ff at 70 frames a second,
// to the nearest hundredth. The overlay, the page's bar and the page's
// address all write it so, and every position option reads it back as the
// same frame (a frame lasts more than a hundredth).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// "1:05.25" for frame 4568; negative frames read as 0.
void format_show_time(int64_t frame, char* out, size_t size);
std::string show_time_text(int64_t frame);
