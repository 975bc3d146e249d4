/*
 * Builds and combines the transforms an object is drawn with. Rotation and translation each fill
 * in an identity matrix and multiply it onto the right of the caller's matrix, so a point
 * undergoes them in call order. The last function chains them into one matrix for points and one
 * for normals.
 */
#include "render3d/mat4.h"

#include <cmath>

// Entries are stored as floats; sums of products are formed in extended
// precision and rounded once on the store.

mat4 mat4_identity() {
  mat4 r{};
  for (int i = 0; i < 4; ++i) r.m[i][i] = 1.0f;
  return r;
}

mat4 mat4_multiply(const mat4& a, const mat4& b) {
  mat4 c;
  for (int r = 0; r < 4; ++r) {
    for (int col = 0; col < 4; ++col) {
      const long double sum = static_cast<long double>(a.m[r][0]) * b.m[0][col] +
                              static_cast<long double>(a.m[r][1]) * b.m[1][col] +
                              static_cast<long double>(a.m[r][2]) * b.m[2][col] +
                              static_cast<long double>(a.m[r][3]) * b.m[3][col];
      c.m[r][col] = static_cast<float>(sum);
    }
  }
  return c;
}

// Angles are in radians. The entries are the three turns already multiplied out: with az = pi/2
// and the others 0, row 0 becomes about (0, -1, 0), so the point (1, 0, 0) goes to (0, -1, 0).
void mat4_rotate(mat4& m, float az, float ay, float ax) {
  const long double sz = std::sin(static_cast<long double>(az));
  const long double cz = std::cos(static_cast<long double>(az));
  const long double sy = std::sin(static_cast<long double>(ay));
  const long double cy = std::cos(static_cast<long double>(ay));
  const long double sx = std::sin(static_cast<long double>(ax));
  const long double cx = std::cos(static_cast<long double>(ax));
  mat4 r = mat4_identity();
  r.m[0][0] = static_cast<float>(cz * cy - sz * sy * sx);
  r.m[0][1] = static_cast<float>(-sz * cx);
  r.m[0][2] = static_cast<float>(cz * sy + sz * sx * cy);
  r.m[1][0] = static_cast<float>(sz * cy + cz * sy * sx);
  r.m[1][1] = static_cast<float>(cz * cx);
  r.m[1][2] = static_cast<float>(sz * sy - cz * cy * sx);
  r.m[2][0] = static_cast<float>(-sy * cx);
  r.m[2][1] = static_cast<float>(sx);
  r.m[2][2] = static_cast<float>(cy * cx);
  m = mat4_multiply(m, r);
}

void mat4_translate(mat4& m, float tx, float ty, float tz) {
  mat4 t = mat4_identity();
  t.m[3][0] = tx;
  t.m[3][1] = ty;
  t.m[3][2] = tz;
  m = mat4_multiply(m, t);
}

ObjectMatrices make_object_matrices(const EulerAngles& spin, float tx, float ty, float tz,
                                     const EulerAngles& swing) {
  mat4 m = mat4_identity();
  mat4_rotate(m, spin.az, spin.ay, spin.ax);
  // The normals take the rotations only, so they are split off before the move.
  mat4 normals = m;
  // The move must sit between the two rotations, so that the swing also turns the offset: with no
  // spin, t = (1, 0, 0) and swing.az = pi/2, the object's origin lands at about (0, -1, 0).
  mat4_translate(m, tx, ty, tz);
  mat4_rotate(m, swing.az, swing.ay, swing.ax);
  mat4_rotate(normals, swing.az, swing.ay, swing.ax);
  return {m, normals};
}
