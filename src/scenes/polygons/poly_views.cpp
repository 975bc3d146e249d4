// The polygon scenes' views, from the meshes' work arrays as the frame left
// them: `wire`, the filled faces' edges over the frame; `order`, each face
// filled flat by its place in the filler's order (dark first, bright last);
// `normals`, each face by its corners' mean light value (0..64).
#include "scenes/polygons/poly_views.h"

#include "scenes/polygons/capsule_mesh.h"
#include "render3d/mesh_pipeline.h"
#include "scenes/polygons/ring_mesh.h"
#include "scenes/polygons/twin_capsule_scene.h"
#include "scenes/draw_kit.h"
#include "scenes/scene_views.h"

namespace {

// Keeps the stored face order and returns how many faces passed, so a caller can append a second
// mesh at out + n.
int visible_in_order(const poly_mesh& mesh, DrawnFace* out) {
  int n = 0;
  for (int f = 0; f < mesh.face_count; ++f)
    if (face_visible(mesh.screen_points, mesh.faces[f])) out[n++] = {&mesh, f};
  return n;
}

using FaceSource = int (*)(DrawnFace* out);

// Scratch list shared by all the views, with room for two full meshes. Each draw refills it from
// its source, so its entries last only until the next one.
DrawnFace drawn[kMaxDrawnFaces];

// A face's corners on the canvas: screen points are pixel positions.
void corners(const FieldMap& map, const DrawnFace& d, double xs[3], double ys[3]) {
  const mesh_face& f = d.mesh->faces[d.face];
  const int32_t v[3] = {f.a, f.b, f.c};
  for (int k = 0; k < 3; ++k) {
    // The added half moves from a pixel's corner to its centre: pixel 0 maps from 0.5 in the
    // 320-wide field.
    xs[k] = map.x(d.mesh->screen_points[v[k]].x + 0.5);
    ys[k] = map.y(d.mesh->screen_points[v[k]].y + 0.5);
  }
}

void draw_wire(const ViewFrame& frame, ViewCanvas& canvas, FaceSource source) {
  draw_frame(canvas, whole_canvas(canvas), frame, 55);
  const FieldMap map = field_map(whole_canvas(canvas), 320, 200);
  const int n = source(drawn);
  for (int e = 0; e < n; ++e) {
    double xs[3], ys[3];
    corners(map, drawn[e], xs, ys);
    // The modulo closes the triangle with the edge from corner 2 back to corner 0. An edge shared
    // by two listed faces is drawn twice.
    for (int k = 0; k < 3; ++k)
      draw_line(canvas, xs[k], ys[k], xs[(k + 1) % 3], ys[(k + 1) % 3], {120, 255, 160}, stroke_for(canvas));
  }
}

// Faces filled flat in the filler's order, so what lies on top is what the
// frame shows on top.
template <class ColourOf>
void fill_faces(ViewCanvas& canvas, FaceSource source, ColourOf colour_of) {
  fill_canvas(canvas, {12, 12, 16});
  const FieldMap map = field_map(whole_canvas(canvas), 320, 200);
  const int n = source(drawn);
  for (int e = 0; e < n; ++e) {
    double xs[3], ys[3];
    corners(map, drawn[e], xs, ys);
    fill_triangle(canvas, xs, ys, colour_of(e, n, drawn[e]));
  }
}

void draw_order(const ViewFrame&, ViewCanvas& canvas, FaceSource source) {
  // The last face has index n - 1, so five faces span 0..4 of the ramp. A lone face would give an
  // empty range 0..0, hence the 1.
  fill_faces(canvas, source, [](int e, int n, const DrawnFace&) { return ramp_of(e, 0, n > 1 ? n - 1 : 1); });
}

void draw_normals(const ViewFrame&, ViewCanvas& canvas, FaceSource source) {
  fill_faces(canvas, source, [](int, int, const DrawnFace& d) {
    const mesh_face& f = d.mesh->faces[d.face];
    const int sum = vertex_shade(d.mesh->camera_normals[f.a]) + vertex_shade(d.mesh->camera_normals[f.b]) +
                    vertex_shade(d.mesh->camera_normals[f.c]);
    // Dividing by 3.0 keeps the fraction: shades 10, 20 and 20 give 16.67, where integer division
    // would give 16.
    return ramp_of(sum / 3.0, 0, 64);
  });
}

const SceneView kRingViews[] = {
    {"wire", "the filled faces' edges", [](const ViewFrame& f, ViewCanvas& c) { draw_wire(f, c, ring_faces_drawn); }},
    {"order", "faces by their place in the far-first order, far dark, near bright",
     [](const ViewFrame& f, ViewCanvas& c) { draw_order(f, c, ring_faces_drawn); }},
    {"normals", "faces by their corners' light value, 0..64",
     [](const ViewFrame& f, ViewCanvas& c) { draw_normals(f, c, ring_faces_drawn); }},
    palette_view,
};

const SceneView kCapsuleViews[] = {
    {"wire", "the filled faces' edges",
     [](const ViewFrame& f, ViewCanvas& c) { draw_wire(f, c, capsule_faces_drawn); }},
    {"order", "faces by their place in the drawing order: far capsule first",
     [](const ViewFrame& f, ViewCanvas& c) { draw_order(f, c, capsule_faces_drawn); }},
    {"normals", "faces by their corners' light value, 0..64",
     [](const ViewFrame& f, ViewCanvas& c) { draw_normals(f, c, capsule_faces_drawn); }},
    palette_view,
};

}  // namespace

// The sorted list gives face numbers without their mesh, so ring_mesh is paired with them here.
// That holds only while the ring was the last mesh drawn sorted.
int ring_faces_drawn(DrawnFace* out) {
  const visible_face_list& list = sorted_faces_drawn();
  for (int e = 0; e < list.count; ++e) out[e] = {&ring_mesh, list.entries[e].face};
  return list.count;
}

// Works the order out again from the camera-space poles with the same test the render step uses,
// so both agree as long as the capsules have not been placed anew. Depths 150 for A and -150 for B
// put A first; equal depths also put A first.
int capsule_faces_drawn(DrawnFace* out) {
  const bool a_first = capsule_a_drawn_first(capsule_depth_a(), capsule_depth_b());
  const int n = visible_in_order(a_first ? capsule_a : capsule_b, out);
  return n + visible_in_order(a_first ? capsule_b : capsule_a, out + n);
}

// The 4 is the length of the view array, palette_view included, and must change with it; the same
// goes for the capsules' set.
const SceneViewSet morphing_ring_views = {"morphing_ring_scene", "morphing ring", kRingViews, 4};
const SceneViewSet twin_capsule_views = {"twin_capsule_scene", "twin capsules", kCapsuleViews, 4};
