// Matrices, projection, culling, shading and the far-first sort.
#include <random>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "frame/shared.h"
#include "render3d/mat4.h"
#include "render3d/mesh_pipeline.h"
#include "support/own_buffers.h"

namespace {

constexpr float kRightAngle = std::numbers::pi_v<float> / 2;

Vec3 apply(const mat4& m, Vec3 v) {
  Vec3 out;
  transform_points(&v, &out, 1, m);
  return out;
}

TEST(Mat4Rotate, ExamplesTurnTheAxesAsDescribed) {
  mat4 m = mat4_identity();
  m.m[3][0] = 7;  // a translation to show that nothing else changes
  const mat4 before = m;
  mat4_rotate(m, 0, 0, 0);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(m.m[r][c], before.m[r][c]) << r << "," << c;
  }

  struct Turn {
    const char* name;
    EulerAngles angles;
    Vec3 from, to;
  };
  const Turn turns[] = {
      {"az 90 degrees", {kRightAngle, 0, 0}, {1, 0, 0}, {0, -1, 0}},
      {"ax 90 degrees", {0, 0, kRightAngle}, {0, 1, 0}, {0, 0, -1}},
      {"ay 90 degrees", {0, kRightAngle, 0}, {1, 0, 0}, {0, 0, 1}},
  };
  for (const Turn& t : turns) {
    SCOPED_TRACE(t.name);
    mat4 r = mat4_identity();
    mat4_rotate(r, t.angles.az, t.angles.ay, t.angles.ax);
    const Vec3 got = apply(r, t.from);
    EXPECT_NEAR(got.x, t.to.x, 1e-6);
    EXPECT_NEAR(got.y, t.to.y, 1e-6);
    EXPECT_NEAR(got.z, t.to.z, 1e-6);
  }
}

// R is Z * X * Y for row vectors: one call equals three single-axis turns
// applied in that order.
TEST(Mat4Rotate, CombinesZThenXThenY) {
  mat4 combined = mat4_identity();
  mat4_rotate(combined, 0.3f, -0.7f, 1.1f);
  mat4 steps = mat4_identity();
  mat4_rotate(steps, 0.3f, 0, 0);
  mat4_rotate(steps, 0, 0, 1.1f);
  mat4_rotate(steps, 0, -0.7f, 0);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(combined.m[r][c], steps.m[r][c], 1e-6) << r << "," << c;
  }
}

// A vertex goes to ((v * R1) + t) * R2; a normal only turns, by R1 then R2.
TEST(ObjectMatrices, SpinMoveThenSwing) {
  const EulerAngles spin = {0, 0, kRightAngle};   // (0, 1, 0) -> (0, 0, -1)
  const EulerAngles swing = {kRightAngle, 0, 0};  // (1, 0, 0) -> (0, -1, 0)
  const ObjectMatrices m = make_object_matrices(spin, 10, 0, 0, swing);
  // (0, 1, 0) spins to (0, 0, -1), moves to (10, 0, -1), swings to (0, -10, -1).
  const Vec3 v = apply(m.object_matrix, {0, 1, 0});
  EXPECT_NEAR(v.x, 0, 1e-5);
  EXPECT_NEAR(v.y, -10, 1e-5);
  EXPECT_NEAR(v.z, -1, 1e-5);
  const Vec3 n = apply(m.normal_matrix, {0, 1, 0});
  EXPECT_NEAR(n.x, 0, 1e-6);
  EXPECT_NEAR(n.y, 0, 1e-6);
  EXPECT_NEAR(n.z, -1, 1e-6);
  EXPECT_EQ(m.normal_matrix.m[3][0], 0);
  EXPECT_EQ(m.normal_matrix.m[3][1], 0);
  EXPECT_EQ(m.normal_matrix.m[3][2], 0);
}

TEST(ProjectPoints, ExamplesAndHalvesToEven) {
  struct Example {
    Vec3 camera;
    ScreenPoint screen;
  };
  // At z = 224, k = 0.25: x = 42 gives 170.5 and x = 46 gives 171.5.
  const Example examples[] = {
      {{100, 50, 0}, {192, 116}},  {{0, 0, 224}, {160, 100}},  {{42, 0, 224}, {170, 100}},
      {{46, 0, 224}, {172, 100}},  {{0, 42, 224}, {160, 110}}, {{0, -2, 224}, {160, 100}},
      {{-46, 0, 224}, {148, 100}},
  };
  for (const Example& e : examples) {
    ScreenPoint got;
    project_points(&e.camera, &got, 1);
    EXPECT_EQ(got.x, e.screen.x) << e.camera.x << "," << e.camera.y << "," << e.camera.z;
    EXPECT_EQ(got.y, e.screen.y) << e.camera.x << "," << e.camera.y << "," << e.camera.z;
  }
}

TEST(FaceVisible, ClockwiseOnScreenOnlyAndEdgeOnHidden) {
  // Screen y grows downward: (0,0) -> (10,0) -> (0,10) runs clockwise.
  const ScreenPoint clockwise[3] = {{0, 0}, {10, 0}, {0, 10}};
  const ScreenPoint collinear[3] = {{0, 0}, {5, 5}, {10, 10}};
  const mesh_face abc = {0, 1, 2, 0};
  const mesh_face acb = {0, 2, 1, 0};
  EXPECT_TRUE(face_visible(clockwise, abc));
  EXPECT_FALSE(face_visible(clockwise, acb));
  EXPECT_FALSE(face_visible(collinear, abc));
  EXPECT_FALSE(face_visible(collinear, acb));
  // Moving one corner off the line makes one winding visible, the other not.
  const ScreenPoint bent[3] = {{0, 0}, {6, 5}, {10, 10}};
  EXPECT_NE(face_visible(bent, abc), face_visible(bent, acb));
}

TEST(VertexShade, FromTheDotWithTheLight) {
  struct Example {
    const char* name;
    Vec3 normal;
    int32_t shade;
  };
  const Example examples[] = {
      {"along the light (d = 1)", {kLightX, kLightY, kLightZ}, 64},
      {"across the light (d = 0)", {0.70710678f, -0.70710678f, 0}, 0},
      {"just away (d = -0.0001)", {0, 0, -0.0001f / kLightZ}, 5},
      {"slightly toward (d = 0.05)", {0, 0, 0.05f / kLightZ}, 3},
      {"against the light (d = -1)", {-kLightX, -kLightY, -kLightZ}, 5},
      {"half way (d = 0.5)", {0, 0, 0.5f / kLightZ}, 32},
  };
  for (const Example& e : examples) EXPECT_EQ(vertex_shade(e.normal), e.shade) << e.name;
}

TEST(SortFacesFarFirst, EqualKeysKeepTheExchangeSortsOrder) {
  struct Example {
    std::vector<int32_t> keys;
    std::vector<int32_t> order;  // entry indices after the sort
  };
  const Example examples[] = {
      {{5, 7, 5, 7}, {1, 3, 2, 0}},
      {{1, 2, 3, 4}, {3, 2, 1, 0}},
      {{4, 4, 4}, {0, 1, 2}},
      {{9}, {0}},
      {{}, {}},
  };
  for (const Example& e : examples) {
    visible_face_list list;
    list.count = static_cast<int>(e.keys.size());
    for (int i = 0; i < list.count; ++i) list.entries[i] = {i, e.keys[i]};
    sort_faces_far_first(list);
    std::vector<int32_t> order;
    for (int i = 0; i < list.count; ++i) order.push_back(list.entries[i].face);
    EXPECT_EQ(order, e.order);
  }
}

// The sort works blockwise; it must leave exactly the order of the plain
// exchange sort, ties included, for any length and key spread.
TEST(SortFacesFarFirst, MatchesThePlainExchangeSort) {
  struct Spread {
    int32_t lowest, range;
  };
  const Spread spreads[] = {{0, 1}, {-3, 4}, {-40, 60}, {-700, 1500}, {-2000000000, 2000000000}};
  const int lengths[] = {2, 3, 7, 8, 9, 15, 16, 17, 64, 255, 511, 512};
  uint32_t seed = 7;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 4;
  };
  for (const Spread& sp : spreads) {
    for (int n : lengths) {
      visible_face_list list;
      list.count = n;
      for (int i = 0; i < n; ++i) {
        const int32_t key = static_cast<int32_t>(sp.lowest + static_cast<int64_t>(next()) % sp.range);
        list.entries[i] = {static_cast<int32_t>(next() % 512), key};
      }
      visible_face_list expected = list;
      for (int i = 0; i + 1 < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
          if (expected.entries[i].key < expected.entries[j].key) std::swap(expected.entries[i], expected.entries[j]);
        }
      }
      sort_faces_far_first(list);
      for (int i = 0; i < n; ++i) {
        ASSERT_EQ(list.entries[i].face, expected.entries[i].face) << "n " << n << " range " << sp.range << " at " << i;
        ASSERT_EQ(list.entries[i].key, expected.entries[i].key) << "n " << n << " range " << sp.range << " at " << i;
      }
    }
  }
}

// A tiny mesh: one quad of two faces facing the viewer and one facing away.
class TinyMesh : public ::testing::Test {
 protected:
  void SetUp() override { std::fill(frame_.begin(), frame_.end(), 0); }

  poly_mesh mesh(const mesh_face* faces, int face_count) {
    return {4, face_count, vertices_, normals_, faces, camera_, camera_normals_, screen_};
  }
  void place(const poly_mesh& m) { place_mesh(m, make_object_matrices({0, 0, 0}, 0, 0, 0, {0, 0, 0})); }

  // Corners at camera z = 0 (1 unit = 0.32 pixel) round the screen centre.
  Vec3 vertices_[4] = {{-200, -150, 0}, {200, -150, 0}, {200, 150, 100}, {-200, 150, 100}};
  Vec3 normals_[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  Vec3 camera_[4], camera_normals_[4];
  ScreenPoint screen_[4];
  OwnBuffers own_;
  std::vector<uint8_t>& frame_ = own_.back;
};

TEST_F(TinyMesh, KeysAreTheRoundedMeanDepthOfVisibleFaces) {
  const mesh_face faces[] = {{0, 1, 2, 0}, {0, 2, 1, 0}, {0, 2, 3, 128}};
  const poly_mesh m = mesh(faces, 3);
  place(m);
  visible_face_list list;
  collect_visible_faces(m, list);
  ASSERT_EQ(list.count, 2);
  EXPECT_EQ(list.entries[0].face, 0);
  EXPECT_EQ(list.entries[0].key, 33);  // 100 / 3
  EXPECT_EQ(list.entries[1].face, 2);
  EXPECT_EQ(list.entries[1].key, 67);  // 200 / 3
}

TEST_F(TinyMesh, NoVisibleFaceLeavesTheFrameUntouched) {
  const mesh_face away[] = {{0, 2, 1, 0}, {0, 3, 2, 128}};
  const poly_mesh m = mesh(away, 2);
  place(m);
  draw_mesh_sorted(m);
  draw_mesh_unsorted(m);
  for (uint8_t byte : frame_) ASSERT_EQ(byte, 0);
}

TEST_F(TinyMesh, CornersCarryShadePlusColourBase) {
  const mesh_face faces[] = {{0, 1, 2, 128}};
  const poly_mesh m = mesh(faces, 1);
  place(m);
  draw_mesh_unsorted(m);
  // Normal (0, 0, 1): d = 0.74926865, shade 48; a flat shade fills flat.
  int drawn = 0;
  for (int i = 0; i < 64000; ++i) {
    if (frame_[i] == 0) continue;
    ASSERT_EQ(frame_[i], 128 + 48);
    ++drawn;
  }
  EXPECT_GT(drawn, 1000);
}

// Far first: the nearer face must end up on top where the two overlap.
TEST_F(TinyMesh, SortedDrawPaintsTheNearFaceLast) {
  // Face 0 (key 33) and face 1 (key 67) cover the same pixels around the
  // centre; the nearer one, stored first, carries the other colour base.
  vertices_[0] = {-200, -150, 0};
  vertices_[1] = {200, -150, 0};
  vertices_[2] = {0, 150, 100};
  vertices_[3] = {0, 150, 200};
  const mesh_face faces[] = {{0, 1, 2, 128}, {0, 1, 3, 0}};
  const poly_mesh m = mesh(faces, 2);
  place(m);
  draw_mesh_sorted(m);
  EXPECT_EQ(frame_[100 * 320 + 160], 128 + 48);
  std::fill(frame_.begin(), frame_.end(), 0);
  draw_mesh_unsorted(m);  // stored order: the far face lands on top
  EXPECT_EQ(frame_[100 * 320 + 160], 48);
}

}  // namespace

// The blocked search must leave exactly the order of the plain exchange sort
// (for i < j: swap when key[i] < key[j]) on long lists full of ties, on
// narrow and on wide key ranges (wide ones take the plain loop).
TEST(SortFacesFarFirst, MatchesThePlainExchangeSortOnLongListsWithTies) {
  std::mt19937 rng(4242);
  for (int round = 0; round < 3000; ++round) {
    const int n = static_cast<int>(rng() % 513);
    const int32_t span = round % 3 == 0 ? 4 : round % 3 == 1 ? 2000 : 100000;
    visible_face_list list;
    list.count = n;
    std::vector<std::pair<int32_t, int32_t>> plain(n);
    for (int i = 0; i < n; ++i) {
      int32_t key = static_cast<int32_t>(rng() % span) - span / 2;
      list.entries[i] = {i, key};
      plain[i] = {i, key};
    }
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j)
        if (plain[i].second < plain[j].second) std::swap(plain[i], plain[j]);
    sort_faces_far_first(list);
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(list.entries[i].face, plain[i].first) << "round " << round << ", entry " << i;
      ASSERT_EQ(list.entries[i].key, plain[i].second) << "round " << round << ", entry " << i;
    }
  }
}
