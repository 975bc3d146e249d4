// PNG previews of the lettering as it shows on screen, for the README.
#pragma once

#include <string>
#include <vector>

#include "bitmap.h"

// Each card alone on a black 320x200 screen, at the brightest ramp level.
bool write_card_preview(const std::string& path, const Bitmap& card);
// The caption and the four plates on one sheet, colours 224 + k as grey 2k
// and colour 0 as main_palette's.
bool write_greetings_preview(const std::string& path, const Bitmap& caption,
                             const std::vector<Bitmap>& plates);
