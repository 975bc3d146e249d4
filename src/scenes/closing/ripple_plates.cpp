// The ripple's still overlays: the caption on screen and the name plates in
// back_buffer, both in the grey ramp that the brightness fades leave alone.
#include <cstring>

#include "frame/frame_services.h"
#include "frame/shared.h"
#include "platform/platform.h"
#include "scenes/closing/greetings_bitmaps.h"
#include "scenes/closing/ripple.h"

namespace {
constexpr uint8_t kRampFirst = 224;
constexpr int kRampColours = 32;

// Opaque, a row at a time: every byte of the bitmap is written.
void copy_bitmap(const PlateBitmap& bitmap, int column, int top, uint8_t* frame) {
  for (int row = 0; row < bitmap.height; ++row) {
    std::memcpy(frame + (top + row) * kScreenWidth + column,
                bitmap.pixels + row * bitmap.width, static_cast<size_t>(bitmap.width));
  }
}
}  // namespace

void show_greetings_caption() {
  wait_retrace();
  port_write(kDacWriteIndexPort, kRampFirst);
  for (int k = 0; k < kRampColours; ++k) {
    for (int component = 0; component < 3; ++component) port_write(kDacDataPort, static_cast<uint8_t>(2 * k));
  }
  // The caption sits in the top-left corner, above the band.
  copy_bitmap(greetings_caption, 0, 0, screen);
}

void draw_name_plate(int n) {
  const PlateBitmap& plate = name_plates[n - 1];
  copy_bitmap(plate, plate.column, plate.row, back_buffer);
}
