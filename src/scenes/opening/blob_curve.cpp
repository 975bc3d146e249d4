// The blob curve scene: its loop, and the points every frame rebuilds.
#include "scenes/opening/blob_curve.h"

#include "frame/frame_services.h"
#include "frame/shared.h"

CurvePoint curve_points[kCurvePoints];

void draw_blob_frame(int32_t t_shape, int32_t t_angle) {
  build_curve_points(t_shape);
  finish_blob_frame(t_angle);
}

void blob_curve_scene() {
  do {
    // The shape and the angle each read the clock; the second may be newer.
    build_curve_points(ticks.load());
    finish_blob_frame(ticks.load());
    check_escape();
  } while (ticks.load() <= kBlobEndTick);
}
