// Where the overlay's parts go in an output of out_w x out_h pixels, in the
// 8x16 character cells of the project's lettering. Text that does not fit on
// one line wraps onto lines above it, in the order of what matters most (the
// time, "paused", a note just made, the view shown, the volume, the scene's
// name); a field
// takes its shorter form when the full one does not fit, and is left out when
// no line has room for it, so no two texts overlap and none is cut by the
// window's edge.
#pragma once

#include <string>
#include <vector>

#include "viewer/overlay_view.h"

struct OverlayRect {
  int x, y, w, h;
};

struct OverlayText {
  std::string text;
  OverlayRect box;  // exactly the lettered text: 8 x 16 x glyph_scale per character
};

struct OverlayLayout {
  int glyph_scale = 1;  // each character cell is 8 x 16 times this
  int margin = 8;
  OverlayRect panel{};  // the darkened strip along the bottom
  OverlayRect bar{};    // the progress bar (also where the mouse seeks)
  int mark_reach = 2;   // how far the scene marks reach above and below the bar
  std::vector<OverlayText> texts;
  // The key list while it is shown: a darkened box at the top left with a
  // line per key, as many as fit above the panel, each cut to the width.
  OverlayRect keys_panel{};
  std::vector<OverlayText> key_texts;
};

OverlayLayout layout_overlay(int out_w, int out_h, const OverlayView& view);
// The bar alone (for the mouse, which needs no text).
OverlayLayout layout_overlay_bar(int out_w, int out_h);
