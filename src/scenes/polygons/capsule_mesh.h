// The capsule: a cylinder with half-ellipsoid caps about the z axis, two poles
// and ten rings of 14 vertices, chequered in two colour ramps.
#pragma once

#include "render3d/poly_mesh.h"
#include "scenes/polygons/fade_palettes.h"

inline constexpr int kCapsuleVertices = 142;
inline constexpr int kCapsuleFaces = 280;
inline constexpr int kCapsuleRingSize = 14;
// The two poles, at model z = -224 and +224.
inline constexpr int kCapsuleLowPole = 0;
inline constexpr int kCapsuleHighPole = 43;

// The two capsules share the model; each has its own work arrays.
extern poly_mesh capsule_a;
extern poly_mesh capsule_b;

// Makes the vertices, faces and normals once. Safe to call more than once.
void build_capsule_mesh();

// Grey-green ramp for colour base 0, pink for 128.
ScenePalette capsule_palette();
