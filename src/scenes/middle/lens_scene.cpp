// The lens scene's stretches: a fade in from black, then holds at full
// brightness broken by five white flashes.
#include "frame/frame_services.h"
#include "frame/shared.h"
#include "scenes/middle/lens.h"
#include "scenes/picture/picture_distortion.h"

namespace {

void show_frame() {
  present_band();
  check_escape();
}

// Holds at level 0 while ticks <= last; the palette is set once, before.
void hold(int32_t last) {
  set_brightness(0);
  do {
    lens_frame();
    show_frame();
  } while (ticks <= last);
}

// A flash from white: the level is the ticks left until `end`.
void flash(int32_t end) {
  do {
    lens_frame();
    set_brightness(end - ticks);
    show_frame();
  } while (ticks < end);
}

}  // namespace

void lens_scene() {
  // Every stretch tests the clock at the bottom, so each draws at least one
  // frame even when the scene starts late.
  do {
    lens_frame();
    set_brightness(ticks - 3615);  // from black
    show_frame();
  } while (ticks < 3615);
  // The first hold ends before the fade does, so it draws a single frame and
  // the first flash starts below full white.
  hold(3608);
  flash(3639);
  hold(3780);
  flash(3811);
  hold(3914);
  flash(3945);
  hold(4048);
  flash(4079);
  hold(4200);
  flash(4231);
  hold(4352);
}
