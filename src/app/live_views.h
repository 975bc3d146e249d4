// The window's "how it's made" views: the scenes' views handed to the live
// backend, which knows no scene, as a drawing routine and a list of each
// chapter's views.
#pragma once

class LiveBackend;

// After this, i in the window steps through the views of the scene shown
// and the window draws the chosen one from each frame.
void attach_scene_views(LiveBackend& backend);
