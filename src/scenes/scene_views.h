// The views each scene offers, found by the timeline step that drew a frame.
// Every scene has `palette`; most have views of their own buffers besides.
#pragma once

#include <cstddef>

#include "scenes/view_canvas.h"

// Each scene's set, defined beside the scene's own code.
extern const SceneViewSet title_card_views;
extern const SceneViewSet blob_curve_views;
extern const SceneViewSet warp_views;
extern const SceneViewSet refraction_views;
extern const SceneViewSet lens_views;
extern const SceneViewSet morphing_ring_views;
extern const SceneViewSet twin_capsule_views;
extern const SceneViewSet swirl_views;
extern const SceneViewSet ripple_views;
extern const SceneViewSet end_card_views;

// All sets, in show order.
extern const SceneViewSet* const scene_view_sets[];
extern const size_t scene_view_set_count;

// The set of the scene drawn by `step`, or nullptr for a step that shows no
// frames of its own.
const SceneViewSet* views_of_step(const char* step);
// The view `name` of the scene drawn by `step`, or nullptr if it has none.
const SceneView* find_view(const char* step, const char* name);
// True if any scene has a view of this name.
bool is_view_name(const char* name);

// The view every scene has: the frame with the 256 DAC entries in a strip
// under it.
extern const SceneView palette_view;
