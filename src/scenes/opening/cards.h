// The three title cards and the end card: opaque greyscale bitmaps copied
// once to screen, faded through a grey ramp in DAC colours 0..31.
#pragma once

#include <cstdint>

#include "scenes/opening/card_bitmaps.h"

// Greys for colours 0..31 after a retrace wait: colour i = i * level / 32.
void set_grey_ramp(int32_t level);
// Copies the card to its place on screen, every byte including the zeros.
void draw_card(const CardBitmap& card);
// Cards 1..3, each 128 ticks in, 40 held, 128 out; returns at tick 888.
void title_cards();
// Pulses the end card, then fades it and the music to nothing. Resets ticks
// twice.
void end_card();

// The levels the loops compute from a tick reading (exposed for tests).
int32_t title_fade_in_level(int32_t t, int32_t start);
int32_t title_fade_out_level(int32_t t, int32_t start);
int32_t end_card_pulse_level(int32_t t);
int32_t end_card_fade_level(int32_t t);
