// The refraction scene's frame and its three stretches.
#include "frame/frame_services.h"
#include "frame/shared.h"
#include "scenes/middle/refraction.h"
#include "scenes/picture/picture_distortion.h"

void refraction_frame() {
  place_ring_windows();
  double_pixels();
  // Rows 13 and 186 are read as neighbours but keep their doubled heights.
  smooth_heights(14, 185);
  refract_picture();
  present_band();
}

void refraction_scene() {
  // Every stretch tests the clock at the bottom, so each draws at least one
  // frame even when the scene starts late.
  do {
    set_brightness(2684 - ticks);  // from white
    refraction_frame();
    check_escape();
  } while (ticks <= 2684);
  do {
    set_brightness(0);
    refraction_frame();
    check_escape();
  } while (ticks <= 3552);
  do {
    set_brightness(3553 - ticks);  // to black
    refraction_frame();
    check_escape();
  } while (ticks <= 3584);
  set_brightness(-31);
}
