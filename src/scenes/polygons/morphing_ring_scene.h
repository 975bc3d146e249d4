// The first polygon scene: a chequered supertoroid that morphs, spins and
// swings, ticks 4353..5273.
#pragma once

#include <cstdint>

inline constexpr int32_t kRingFadeInEnd = 4383;
inline constexpr int32_t kRingHoldEnd = 5242;
inline constexpr int32_t kRingFadeOutEnd = 5273;

// Rebuilds the ring's shape for tick t, moves it into camera space and
// projects it.
void place_ring(int32_t t);
// Draws one frame of the ring for the current ticks into back_buffer.
void ring_render_step();
void morphing_ring_scene();
