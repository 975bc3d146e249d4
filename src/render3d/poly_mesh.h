// A triangle mesh with per-vertex normals, and the work arrays that one frame
// fills for one object drawn with it.
#pragma once

#include <cstdint>

struct Vec3 {
  float x;
  float y;
  float z;
};

struct ScreenPoint {
  int32_t x;
  int32_t y;
};

// Corners a, b, c run clockwise on the screen when the face is seen from
// outside. The colour base (0 or 128) picks one of the palette's two ramps.
struct mesh_face {
  int32_t a;
  int32_t b;
  int32_t c;
  int32_t colour_base;
};

inline constexpr int kMaxMeshVertices = 256;
inline constexpr int kMaxMeshFaces = 512;

// The model (vertices, inward unit normals, faces) and one object's work
// arrays. Two objects that share a model have two poly_mesh records with the
// same model pointers and their own work arrays.
struct poly_mesh {
  int vertex_count;
  int face_count;
  const Vec3* model_vertices;
  const Vec3* model_normals;
  const mesh_face* faces;
  // Rewritten every frame.
  Vec3* camera_vertices;
  Vec3* camera_normals;
  ScreenPoint* screen_points;
};

struct VisibleFace {
  int32_t face;
  int32_t key;  // mean camera-space z, rounded: larger is farther
};

struct visible_face_list {
  VisibleFace entries[kMaxMeshFaces];
  int count;
};
