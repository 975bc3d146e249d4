// Writes the generated C++ sources that carry the bitmaps into the program.
#pragma once

#include <string>
#include <vector>

#include "bitmap.h"

// card_bitmaps.cpp: the four CardBitmap definitions.
std::string card_source(const std::vector<Bitmap>& cards);
// greetings_bitmaps.cpp: greetings_caption and name_plates[4].
std::string greetings_source(const Bitmap& caption, const std::vector<Bitmap>& plates);
