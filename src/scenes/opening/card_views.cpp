// The cards' views: a card is one bitmap faded through DAC colours 0..31, so
// the palette is all there is to see.
#include "scenes/scene_views.h"

namespace {
const SceneView kCardViews[] = {palette_view};
}  // namespace

const SceneViewSet title_card_views = {"title_cards", "title cards", kCardViews, 1};
const SceneViewSet end_card_views = {"end_card", "end card", kCardViews, 1};
