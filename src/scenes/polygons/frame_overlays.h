// What the polygon scenes lay over every frame: a grid on the left and a
// framed quarter-scale copy of the whole frame in the lower right corner.
#pragma once

#include <cstdint>

inline constexpr int kInsetColumns = 80;
inline constexpr int kInsetRows = 50;
// The inset's frame colour, an entry of the grey ramp.
inline constexpr uint8_t kInsetFrameColour = 35;
// The grid brightens what it crosses by six steps along the same ramp.
inline constexpr uint8_t kGridLift = 6;

// The last frame's quarter-scale sample, 80 x 50, row-major.
extern uint8_t inset_pixels[kInsetColumns * kInsetRows];

// Adds 6 (mod 256) along columns 0, 10, ..., 100 on every row and along rows
// 0, 10, ..., 190 over columns 0..99; crossings gain 12.
void grid_overlay();
// Samples every 4th pixel of every 4th row (after the grid) and draws the
// sample framed in colour 35 over columns 229..310, rows 139..190.
void inset_view();
