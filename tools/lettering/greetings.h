// The greetings caption and the four name plates, in the ripple scene's grey
// ramp (colour 224 + k is grey 2k, so 224 is black and 255 white).
#pragma once

#include <vector>

#include "bitmap.h"
#include "font_renderer.h"

Bitmap make_greetings_caption(FontRenderer& fonts);
// Plates 1..4 in order.
std::vector<Bitmap> make_name_plates(FontRenderer& fonts);
