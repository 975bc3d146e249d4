// The inner parts of a swirl frame, apart so that tests and benchmarks can
// hold the fast band against the plain one.
#pragma once

#include <cstdint>

inline constexpr int kSwirlRings = 160;
// The ring map holds 159 at the centre, 1 at the rim and 0 outside.
inline constexpr uint8_t kSwirlCentreRing = 159;

struct SwirlAngle {
  float sine;
  float cosine;
};
// Entry k: the sine and cosine of k times the frame's twist step.
extern SwirlAngle swirl_angles[kSwirlRings];

// Rebuilds swirl_angles for the phase: step s = sin(phase) * pi / 160.
void build_swirl_angles(double phase);

// The band (rows 15..184) of back_buffer from scene_picture, buffer_c and
// swirl_angles. The plain form follows the rule pixel by pixel in extended
// precision; swirl_band gives the same bytes faster and is what frames use
// (SSE2 where the machine has it, else the portable form).
void swirl_band_reference();
void swirl_band_portable();
void swirl_band();

// Where the pixel at (x, y) from the centre (160, 100) samples the picture
// when turned by `angle`: the rounded coordinates of the turned point,
// relative to the centre.
struct SwirlSample {
  int u;
  int v;
};
SwirlSample swirl_sample(int x, int y, const SwirlAngle& angle);
