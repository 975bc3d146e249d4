/*
 * Hashes integer lattice points to repeatable values, blends the four corners around a point, and
 * sums that blend over octaves, keeping no state between calls.
 */
#include "noise.h"

#include <cmath>

double lattice_hash(int32_t x, int32_t y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(y) * 0xd8163841u ^
               seed * 0xcb1ab31fu;
  h ^= h >> 16;
  h *= 0x7feb352du;
  h ^= h >> 15;
  h *= 0x846ca68bu;
  h ^= h >> 16;
  // The top 24 bits over 2^24 reach at most 16777215 / 16777216, so the result stays below 1.
  return (h >> 8) * (1.0 / 16777216.0);
}

double value_noise(double x, double y, uint32_t seed) {
  // floor rather than a bare cast: x = -0.25 lies in cell -1 with tx 0.75, where truncation would
  // give cell 0 and a negative fraction.
  const double fx = std::floor(x), fy = std::floor(y);
  const int32_t ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
  double tx = x - fx, ty = y - fy;
  // Quintic fade: no creases along the lattice lines.
  tx = tx * tx * tx * (tx * (tx * 6 - 15) + 10);
  ty = ty * ty * ty * (ty * (ty * 6 - 15) + 10);
  const double a = lattice_hash(ix, iy, seed), b = lattice_hash(ix + 1, iy, seed);
  const double c = lattice_hash(ix, iy + 1, seed), d = lattice_hash(ix + 1, iy + 1, seed);
  return mix(mix(a, b, tx), mix(c, d, tx), ty);
}

double fractal_noise(double x, double y, int octaves, uint32_t seed) {
  double sum = 0, weight = 0.5, total = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += weight * value_noise(x, y, seed + 101u * i);
    total += weight;
    weight *= 0.5;
    x *= 2.0;
    y *= 2.0;
  }
  // Three octaves weigh 0.5 + 0.25 + 0.125 = 0.875; dividing by that restores the full range.
  // octaves must be at least 1.
  return sum / total;
}
