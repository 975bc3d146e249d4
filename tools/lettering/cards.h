// The four greyscale lettering cards (colour indices 0..31).
#pragma once

#include <vector>

#include "bitmap.h"
#include "font_renderer.h"

// title_card_1, title_card_2, title_card_3, end_card_image, in that order.
std::vector<Bitmap> make_cards(FontRenderer& fonts);
