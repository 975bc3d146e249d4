// `palette`: the frame above, the DAC's 256 entries below it, so a fade is
// seen as the ramp it runs through.
#include "scenes/draw_kit.h"
#include "scenes/scene_views.h"

namespace {

void draw_palette(const ViewFrame& frame, ViewCanvas& canvas) {
  fill_canvas(canvas, {24, 24, 24});
  // The picture keeps its 4:3 shape at seven eighths of the size; the strip
  // takes the eighth under it across the whole width.
  const int strip = canvas.height / 8;
  const int picture_height = canvas.height - strip;
  const int picture_width = canvas.width * picture_height / canvas.height;
  draw_frame(canvas, {(canvas.width - picture_width) / 2, 0, picture_width, picture_height}, frame, 100);
  draw_palette_strip(canvas, {0, picture_height, canvas.width, strip}, frame.palette_rgb);
}

}  // namespace

const SceneView palette_view = {"palette", "the 256 DAC entries under the picture", draw_palette};
