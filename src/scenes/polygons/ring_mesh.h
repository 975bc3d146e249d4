// The morphing ring: a 16 x 16 supertoroid chequered in two colour ramps.
#pragma once

#include <cstdint>

#include "render3d/poly_mesh.h"
#include "scenes/polygons/fade_palettes.h"

inline constexpr int kRingSteps = 16;  // around the ring and around the tube
inline constexpr int kRingVertices = kRingSteps * kRingSteps;
inline constexpr int kRingFaces = 2 * kRingVertices;

// The ring's model and work arrays. Vertex 16*j + i sits at ring angle
// 2*pi*j/16 and tube angle 2*pi*i/16.
extern poly_mesh ring_mesh;

// Makes the faces, the shape tables and the normals. The normals come from the
// plain torus, so the shading follows it however the shape morphs. Safe to
// call more than once.
void build_ring_mesh();
// Rebuilds the model vertices for the exponents p (tube) and q (outline):
// 0 square, 1 circle, 2 diamond, 2.8 a pinched star.
void ring_vertices_for_exponents(float p, float q);
// The exponents for tick value t, then the vertices.
void generate_ring_vertices(int32_t t);

// Grey-green ramp for colour base 0, yellow for 128.
ScenePalette ring_palette();
