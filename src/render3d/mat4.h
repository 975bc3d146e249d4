// 4x4 single-precision matrices for row vectors: a point (x, y, z, 1) goes to
// (x, y, z, 1) * M, so row 3 holds the translation.
#pragma once

struct mat4 {
  float m[4][4];
};

mat4 mat4_identity();
// C = A * B.
mat4 mat4_multiply(const mat4& a, const mat4& b);
// M := M * R(az, ay, ax), where R turns about z, then x, then y (Z * X * Y for
// row vectors). The angle triple always comes in the order (az, ay, ax).
void mat4_rotate(mat4& m, float az, float ay, float ax);
// M := M * T, T the identity with row 3 = (tx, ty, tz, 1).
void mat4_translate(mat4& m, float tx, float ty, float tz);

// An angle triple in the order the renderer takes it.
struct EulerAngles {
  float az;
  float ay;
  float ax;
};

// The pair of matrices one object is drawn with: vertices go to
// ((v * R1) + t) * R2, normals to n * R1 * R2. The object spins about its own
// origin, is moved out by t and swung about the camera-space origin.
struct ObjectMatrices {
  mat4 object_matrix;
  mat4 normal_matrix;
};

ObjectMatrices make_object_matrices(const EulerAngles& spin, float tx, float ty, float tz,
                                     const EulerAngles& swing);
