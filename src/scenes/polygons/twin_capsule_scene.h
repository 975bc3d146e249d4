// The second polygon scene: two capsules orbiting each other, each spinning,
// ticks 5273..6193.
#pragma once

#include <cstdint>

inline constexpr int32_t kCapsuleFadeInEnd = 5304;
inline constexpr int32_t kCapsuleHoldEnd = 6162;
inline constexpr int32_t kCapsuleFadeOutEnd = 6193;

// Moves both capsules into camera space and projects them for tick t.
void place_capsules(int32_t t);
// A capsule's depth: the mean camera-space z of its two poles.
float capsule_depth_a();
float capsule_depth_b();
// Far one first; on equal depths A goes first and B over it.
bool capsule_a_drawn_first(float depth_a, float depth_b);
// Draws one frame of the two capsules for the current ticks into back_buffer.
void capsules_render_step();
void twin_capsule_scene();
