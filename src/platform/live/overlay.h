// The overlay's lettering in the project's own 8x16 character set. What the
// overlay shows and where is the viewer core's (viewer/overlay_view.h,
// viewer/overlay_layout.h); the presenter draws it at the window's
// resolution on top of the picture, never into the 320x200 frame, so
// screenshots, `frames` and `record` stay clean.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// `text` (code page 437) in the 8x16 set at `scale`, as 0xAARRGGBB pixels:
// white ink, transparent elsewhere; `*w` and `*h` get the size.
std::vector<uint32_t> letter_text(const std::string& text, int scale, int* w, int* h);
