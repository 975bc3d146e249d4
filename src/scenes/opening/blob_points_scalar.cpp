// The blob curve's points from its waves, a point at a time: the form
// curve_points_from_waves takes where SSE2 on x86-64 is missing.
#include "scenes/opening/blob_constants.h"
#include "scenes/opening/blob_curve.h"
#include "scenes/opening/blob_points.h"

bool curve_points_from_waves_scalar(const double* sine_x, const double* sine_b, const double* cosine_c) {
  const double amplitude_x = blob::kAmplitudeX, amplitude_y = blob::kAmplitudeY;
  // Point 0 is (0, 40) exactly, in both forms.
  curve_points[0] = {0.0f, blob::kAmplitudeY};
  bool all_safe = true;
  for (int i = 1; i < kCurvePoints; ++i) {
    const double x = amplitude_x * sine_x[i];
    const double y = amplitude_y * (sine_b[i] + cosine_c[i]);
    all_safe &= rounds_safely(x, kPointError) & rounds_safely(y, kPointError);
    curve_points[i] = {static_cast<float>(x), static_cast<float>(y)};
  }
  return all_safe;
}
