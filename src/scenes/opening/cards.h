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
// Pulses the end card over ticks 0..112, then fades it and the music to
// nothing over ticks 0..255. Resets ticks twice.
void end_card();
inline constexpr int32_t kEndCardPulseLastTick = 112;
inline constexpr int32_t kEndCardFadeLastTick = 255;
// The end card's frames, one per tick.
inline constexpr int32_t kEndCardTicks = (kEndCardPulseLastTick + 1) + (kEndCardFadeLastTick + 1);

// The levels the loops compute from a tick reading (exposed for tests).
int32_t title_fade_in_level(int32_t t, int32_t start);
int32_t title_fade_out_level(int32_t t, int32_t start);
int32_t end_card_pulse_level(int32_t t);
int32_t end_card_fade_level(int32_t t);
