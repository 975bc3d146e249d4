// The swirl's timeline: a fade from white, the swirl in true colours, a
// stretch in the negative palette twisting twice as fast, a flash back from
// white, and the fade to black.
#include "frame/frame_services.h"
#include "frame/main_palette.h"
#include "frame/shared.h"
#include "platform/platform.h"
#include "scenes/closing/swirl.h"
#include "scenes/closing/swirl_band.h"
#include "scenes/picture/picture_distortion.h"

namespace {
// Radians of phase per tick.
constexpr float kNormalRate = 0.031415928f;  // pi/100
constexpr float kFastRate = 0.06283186f;     // pi/50, while the palette is negative

int32_t now() { return ticks.load(std::memory_order_relaxed); }

// ticks * rate is exact in a double (a 32-bit integer times a float with a
// 24-bit mantissa stays within 53 bits for every tick of the show).
void frame_at_rate(float rate) {
  swirl_frame(static_cast<double>(now()) * static_cast<double>(rate));
  check_escape();
}
}  // namespace

void swirl_frame(double phase) {
  build_swirl_angles(phase);
  swirl_band();
  present_band();
}

void show_negative_palette() {
  wait_retrace();
  port_write(kDacWriteIndexPort, 0);
  for (const auto& colour : main_palette) {
    for (uint8_t component : colour) port_write(kDacDataPort, static_cast<uint8_t>(63 - component));
  }
}

void swirl_scene() {
  // Each loop tests at the bottom, so each stretch draws at least one frame
  // even when the scene is entered late.
  do {
    set_brightness(6176 - now());
    frame_at_rate(kNormalRate);
  } while (now() <= 6176);

  set_brightness(0);
  do {
    frame_at_rate(kNormalRate);
  } while (now() <= 7070);

  show_negative_palette();
  do {
    frame_at_rate(kFastRate);
  } while (now() <= 7504);

  do {
    set_brightness(7536 - now());
    frame_at_rate(kNormalRate);
  } while (now() <= 7536);

  set_brightness(0);
  do {
    frame_at_rate(kNormalRate);
  } while (now() <= 7730);

  do {
    set_brightness(7731 - now());
    frame_at_rate(kNormalRate);
  } while (now() <= 7762);

  set_brightness(-31);
}
