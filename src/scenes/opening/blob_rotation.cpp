// The curve's turn about the origin, in double precision, each float checked
// against the extended-precision rule.
#include <cmath>
#include <cstring>

#include "scenes/opening/blob_constants.h"
#include "scenes/opening/blob_curve.h"
#include "scenes/opening/blob_precision.h"

using namespace blob;

void rotate_points(int32_t t_angle) {
  const long double angle = static_cast<long double>(t_angle) * kRotationRate;
  float c, s;
  if (t_angle > -kExactTickLimit && t_angle < kExactTickLimit && t_angle != 0) {
    const double exact_angle = static_cast<double>(t_angle) * static_cast<double>(kRotationRate);
    c = nearest_float(std::cos(exact_angle), 0x1p-51, [&] { return static_cast<float>(cosl(angle)); });
    s = nearest_float(std::sin(exact_angle), 0x1p-51, [&] { return static_cast<float>(sinl(angle)); });
  } else {
    c = static_cast<float>(cosl(angle));
    s = static_cast<float>(sinl(angle));
  }
  // Products of two floats are exact in a double and in extended precision,
  // so x c - y s is rounded once in either. All points go through doubles
  // first; the rare one in doubt is turned again from the saved input.
  static CurvePoint input[kCurvePoints];
  std::memcpy(input, curve_points, sizeof input);
  const double dc = c, ds = s;
  bool all_exact = true;
  for (int i = 0; i < kCurvePoints; ++i) {
    const double x = input[i].x, y = input[i].y;
    const double u = x * dc - y * ds;
    const double v = x * ds + y * dc;
    all_exact &= rounds_like_extended(u) & rounds_like_extended(v);
    curve_points[i] = {static_cast<float>(u), static_cast<float>(v)};
  }
  if (all_exact) return;
  for (int i = 0; i < kCurvePoints; ++i) {
    const double x = input[i].x, y = input[i].y;
    if (!rounds_like_extended(x * dc - y * ds) || !rounds_like_extended(x * ds + y * dc)) {
      const long double lx = input[i].x, ly = input[i].y;
      curve_points[i] = {static_cast<float>(lx * c - ly * s), static_cast<float>(lx * s + ly * c)};
    }
  }
}
