// Line-drawing, block and shade characters, drawn from their geometry rather
// than taken from a font, so that neighbouring cells join without gaps.
#pragma once

#include "glyph.h"

// True (and the glyph in `out`) for U+2500..U+257F box drawing and
// U+2580..U+259F blocks and shades that this code knows how to draw.
bool draw_box_character(char32_t c, Glyph* out);
