// The ripple's timeline: six segments, each with its own wave centre. Each
// opens with a flash from white and then breathes in slow dark pulses; the
// first four hold a name plate, the caption stays through the first five and
// the last fades to black.
#include <cstring>

#include "frame/frame_services.h"
#include "frame/shared.h"
#include "scenes/closing/ripple.h"
#include "scenes/picture/picture_distortion.h"

namespace {
constexpr int kNoPlate = 0;
// Rows 0..14 of screen: the caption and the empty row under it.
constexpr int kCaptionRowsBytes = 15 * kScreenWidth;

enum class Closing { kWhite, kNone, kRemoveCaption, kFadeOut };

struct Segment {
  int centre_x;
  int centre_y;
  int plate;
  int32_t fade_in_end;  // fade-in runs while ticks <= this
  int32_t pulse_end;    // pulse runs while ticks <= this
  Closing closing;
};

constexpr Segment kSegments[] = {
    {240, 140, 1, 7793, 8003, Closing::kWhite},
    {160, 60, 2, 8034, 8244, Closing::kWhite},
    {30, 160, 3, 8275, 8485, Closing::kWhite},
    {200, 50, 4, 8516, 8726, Closing::kNone},
    {160, 100, kNoPlate, 8757, 8886, Closing::kRemoveCaption},
    {60, 60, kNoPlate, 8917, 9046, Closing::kFadeOut},
};
constexpr int32_t kFadeOutEnd = 9077;

int32_t now() { return ticks.load(std::memory_order_relaxed); }

// One frame after its level is up: the water for the current ticks, the
// refracted band, the plate on top, crisp and still, then the screen.
void water_frame(int plate) {
  make_wave_table();
  map_heights();
  smooth_heights(15, 184);
  refract_picture();
  if (plate != kNoPlate) draw_name_plate(plate);
  present_band();
  check_escape();
}

void run_segment(const Segment& segment) {
  // The palette left by the previous segment stays up while the map builds.
  build_ripple_distances(segment.centre_x, segment.centre_y);
  // Loops test at the bottom: each stretch draws at least one frame.
  do {
    set_brightness(segment.fade_in_end - now());
    water_frame(segment.plate);
  } while (now() <= segment.fade_in_end);

  set_brightness(0);
  do {
    set_brightness(ripple_pulse_level(now()));
    water_frame(segment.plate);
  } while (now() <= segment.pulse_end);

  switch (segment.closing) {
    case Closing::kWhite:
      set_brightness(31);
      break;
    case Closing::kNone:
      break;
    case Closing::kRemoveCaption:
      std::memset(screen, 0, kCaptionRowsBytes);
      break;
    case Closing::kFadeOut:
      do {
        // From level 0 where the last pulse ended, down to black.
        set_brightness(segment.pulse_end - now());
        water_frame(kNoPlate);
      } while (now() <= kFadeOutEnd);
      set_brightness(-31);
      break;
  }
}
}  // namespace

void ripple_scene() {
  for (const Segment& segment : kSegments) run_segment(segment);
}
