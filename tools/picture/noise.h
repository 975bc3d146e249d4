// Deterministic value noise: an integer hash on a lattice, smoothly
// interpolated, summed over octaves. Only + - * / and no library maths, so the
// picture is the same bit for bit wherever it is generated.
#pragma once

#include <cstdint>

// A hash of two lattice coordinates and a seed, to [0, 1).
double lattice_hash(int32_t x, int32_t y, uint32_t seed);
// Smooth noise in [0, 1), one feature per unit.
double value_noise(double x, double y, uint32_t seed);
// Octaves of value noise, each twice as fine and half as strong; in [0, 1).
double fractal_noise(double x, double y, int octaves, uint32_t seed);

inline double smoothstep(double edge0, double edge1, double v) {
  double t = (v - edge0) / (edge1 - edge0);
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  return t * t * (3.0 - 2.0 * t);
}

inline double mix(double a, double b, double t) { return a + (b - a) * t; }
