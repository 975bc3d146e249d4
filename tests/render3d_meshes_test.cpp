// The two scenes' meshes: the ring's vertex rule, faces and normals; the
// capsule's vertices, faces, chequer and normals.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "render3d/mat4.h"
#include "render3d/mesh_pipeline.h"
#include "scenes/polygons/capsule_mesh.h"
#include "scenes/polygons/ring_mesh.h"

namespace {

constexpr double kPi = std::numbers::pi;

void expect_vec(const Vec3& got, double x, double y, double z, double tolerance) {
  EXPECT_NEAR(got.x, x, tolerance);
  EXPECT_NEAR(got.y, y, tolerance);
  EXPECT_NEAR(got.z, z, tolerance);
}

TEST(RingMesh, PlainTorusVertices) {
  build_ring_mesh();
  ring_vertices_for_exponents(1, 1);
  expect_vec(ring_mesh.model_vertices[0], 345, 0, 0, 1e-4);
  expect_vec(ring_mesh.model_vertices[4], 250, 0, 95, 1e-4);
  expect_vec(ring_mesh.model_vertices[64], 0, 345, 0, 1e-4);
}

// Where a cosine or sine is zero the coordinate is exactly 0 for every
// exponent, 0 included (which turns the other angles into a square).
TEST(RingMesh, ZerosOfCosineAndSineStayExactlyZero) {
  build_ring_mesh();
  for (float exponent : {0.0f, 0.37f, 1.0f, 2.8f}) {
    ring_vertices_for_exponents(exponent, exponent);
    for (int j = 0; j < 16; ++j) {
      for (int i : {0, 8}) EXPECT_EQ(ring_mesh.model_vertices[16 * j + i].z, 0.0f);
    }
    for (int i = 0; i < 16; ++i) {
      for (int j : {4, 12}) EXPECT_EQ(ring_mesh.model_vertices[16 * j + i].x, 0.0f);
      for (int j : {0, 8}) EXPECT_EQ(ring_mesh.model_vertices[16 * j + i].y, 0.0f);
    }
  }
}

// With q = 0 the outline is a square: ring steps 1, 2 and 3 of each quadrant
// fall on one corner, so the faces of the cells between them have no area and
// are never drawn, whichever way the ring is turned.
TEST(RingMesh, SquareOutlineFacesBetweenCornerStepsAreHidden) {
  build_ring_mesh();
  ring_vertices_for_exponents(0.6f, 0.0f);
  const Vec3& a = ring_mesh.model_vertices[16 * 1 + 5];
  const Vec3& b = ring_mesh.model_vertices[16 * 3 + 5];
  EXPECT_EQ(a.x, a.y);
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  for (const EulerAngles& spin : {EulerAngles{0, 0, 0}, EulerAngles{0.4f, -1.1f, 0.9f},
                                   EulerAngles{2.0f, 0.3f, -2.5f}}) {
    place_mesh(ring_mesh, make_object_matrices(spin, -50, 0, 160, {0.2f, 0.1f, -0.3f}));
    int visible_elsewhere = 0;
    for (int j = 0; j < 16; ++j) {
      for (int i = 0; i < 16; ++i) {
        for (int half = 0; half < 2; ++half) {
          const bool visible = face_visible(ring_mesh.screen_points, ring_mesh.faces[2 * (16 * j + i) + half]);
          if (j % 4 == 1 || j % 4 == 2) {
            EXPECT_FALSE(visible) << "cell " << j << "," << i;
          } else {
            visible_elsewhere += visible;
          }
        }
      }
    }
    EXPECT_GT(visible_elsewhere, 40);
  }
}

TEST(RingMesh, FacesAndChequer) {
  build_ring_mesh();
  ASSERT_EQ(ring_mesh.vertex_count, 256);
  ASSERT_EQ(ring_mesh.face_count, 512);
  struct FaceRow {
    int index;
    mesh_face face;
  };
  // Cell (0, 0), cell (0, 15) wrapping around the tube, cell (15, 2)
  // wrapping around the ring, and cell (1, 0).
  const FaceRow rows[] = {
      {0, {1, 17, 0, 128}},     {1, {17, 16, 0, 128}},     {30, {0, 16, 15, 0}},
      {31, {16, 31, 15, 0}},    {2 * (16 * 15 + 2), {243, 3, 242, 128}},
      {2 * (16 * 15 + 2) + 1, {3, 2, 242, 128}},             {32, {17, 33, 16, 0}},
  };
  for (const FaceRow& r : rows) {
    const mesh_face& f = ring_mesh.faces[r.index];
    EXPECT_EQ(f.a, r.face.a) << "face " << r.index;
    EXPECT_EQ(f.b, r.face.b) << "face " << r.index;
    EXPECT_EQ(f.c, r.face.c) << "face " << r.index;
    EXPECT_EQ(f.colour_base, r.face.colour_base) << "face " << r.index;
  }
  int high = 0;
  for (int f = 0; f < 512; ++f) high += ring_mesh.faces[f].colour_base == 128;
  EXPECT_EQ(high, 256);
}

// The normals point into the solid and follow the plain torus, whatever shape
// the vertices have when the mesh is built.
TEST(RingMesh, NormalsFollowThePlainTorus) {
  ring_vertices_for_exponents(2.8f, 0.0f);
  build_ring_mesh();
  for (int j = 0; j < 16; ++j) {
    for (int i = 0; i < 16; ++i) {
      const double phi = 2 * kPi * j / 16, theta = 2 * kPi * i / 16;
      SCOPED_TRACE(testing::Message() << "vertex " << 16 * j + i);
      expect_vec(ring_mesh.model_normals[16 * j + i], -std::cos(theta) * std::cos(phi),
                 -std::cos(theta) * std::sin(phi), -std::sin(theta), 0.014);
    }
  }
}

TEST(CapsuleMesh, RingsAndPoles) {
  build_capsule_mesh();
  ASSERT_EQ(capsule_a.vertex_count, 142);
  ASSERT_EQ(capsule_a.face_count, 280);
  struct RingRow {
    int first;
    double z, radius;
  };
  const RingRow rings[] = {
      {1, -149.333, 106.667}, {15, -186.667, 92.376}, {29, -213.997, 53.333},
      {44, 213.997, 53.333},  {58, 186.667, 92.376},  {72, 149.333, 106.667},
      {86, -89.6, 106.667},   {100, -29.867, 106.667}, {114, 29.867, 106.667},
      {128, 89.6, 106.667},
  };
  const double stretch = 1 / std::sin(3 * kPi / 7);
  for (const RingRow& r : rings) {
    for (int k = 0; k < 14; ++k) {
      const double a = 2 * kPi * k / 14;
      SCOPED_TRACE(testing::Message() << "vertex " << r.first + k);
      expect_vec(capsule_a.model_vertices[r.first + k], r.radius * std::cos(a),
                 r.radius * std::sin(a) * stretch, r.z, 2e-3);
    }
  }
  // The stretch brings each ring's top and bottom vertex to y = +-R.
  EXPECT_NEAR(capsule_a.model_vertices[1 + 4].y, 106.667, 1e-3);
  expect_vec(capsule_a.model_vertices[0], 0, 0, -224, 0);
  expect_vec(capsule_a.model_vertices[43], 0, 0, 224, 0);
  EXPECT_EQ(capsule_b.model_vertices, capsule_a.model_vertices);
  EXPECT_NE(capsule_b.camera_vertices, capsule_a.camera_vertices);
  EXPECT_NE(capsule_b.screen_points, capsule_a.screen_points);
}

TEST(CapsuleMesh, TellingFacesAndChequer) {
  build_capsule_mesh();
  struct FaceRow {
    int index;
    mesh_face face;
  };
  const FaceRow rows[] = {
      {0, {15, 1, 2, 128}},  {1, {16, 15, 2, 128}}, {2, {16, 2, 3, 0}},
      {56, {30, 0, 29, 128}}, {57, {31, 0, 30, 0}},  {70, {45, 44, 43, 128}},
  };
  for (const FaceRow& r : rows) {
    const mesh_face& f = capsule_a.faces[r.index];
    EXPECT_EQ(f.a, r.face.a) << "face " << r.index;
    EXPECT_EQ(f.b, r.face.b) << "face " << r.index;
    EXPECT_EQ(f.c, r.face.c) << "face " << r.index;
    EXPECT_EQ(f.colour_base, r.face.colour_base) << "face " << r.index;
  }
  int high = 0;
  int uses[142] = {};
  for (int f = 0; f < 280; ++f) {
    const mesh_face& face = capsule_a.faces[f];
    high += face.colour_base == 128;
    ++uses[face.a];
    ++uses[face.b];
    ++uses[face.c];
    // Clockwise from outside: (b - a) x (c - a) points into the solid,
    // toward the axis (and toward the middle, at the caps).
    const Vec3 &a = capsule_a.model_vertices[face.a], &b = capsule_a.model_vertices[face.b],
               &c = capsule_a.model_vertices[face.c];
    const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const double cx = (a.x + b.x + c.x) / 3, cy = (a.y + b.y + c.y) / 3, cz = (a.z + b.z + c.z) / 3;
    EXPECT_LT(nx * cx + ny * cy + nz * cz, 0) << "face " << f << " faces outward";
  }
  EXPECT_EQ(high, 140);
  EXPECT_EQ(uses[0], 14);
  EXPECT_EQ(uses[43], 14);
  // A ring vertex is in three faces of each band it borders; next to a pole,
  // two fan triangles stand in for the second band's three.
  for (int v = 1; v < 142; ++v) {
    if (v == 43) continue;
    const bool next_to_pole = (v >= 29 && v <= 42) || (v >= 44 && v <= 57);
    EXPECT_EQ(uses[v], next_to_pole ? 5 : 6) << "vertex " << v;
  }
}

TEST(CapsuleMesh, TellingNormals) {
  build_capsule_mesh();
  const Vec3* n = capsule_a.model_normals;
  expect_vec(n[0], 0, 0, 1, 1e-4);
  expect_vec(n[43], 0, 0, -1, 1e-4);
  expect_vec(n[86], -1, 0, 0, 1e-4);
  expect_vec(n[87], -0.9048, -0.4259, 0, 1e-4);
  expect_vec(n[1], -0.9833, -0.0024, 0.1820, 1e-4);
}

}  // namespace
