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

namespace swirl {
// The turn's centre and the rows of the band it draws.
inline constexpr int kCentreX = 160;
inline constexpr int kCentreY = 100;
inline constexpr int kFirstRow = 15;
inline constexpr int kLastRow = 184;
// Adding and subtracting 1.5 * 2^52 leaves a double rounded to an integer,
// to nearest with ties to even like lrint, for |value| < 2^51.
inline constexpr double kRoundingShift = 6755399441055744.0;
}  // namespace swirl

// The band (rows 15..184) of back_buffer from scene_picture, buffer_c and
// swirl_angles. swirl_band is what frames call; it chooses swirl_band_sse2
// where the machine has SSE2, else swirl_band_scalar. swirl_band_plain follows
// the rule pixel by pixel in extended precision, for tests and benchmarks;
// the other forms give its bytes.
void swirl_band();
void swirl_band_plain();
void swirl_band_scalar();
void swirl_band_sse2();

// Where the pixel at (x, y) from the centre (160, 100) samples the picture
// when turned by `angle`: the rounded coordinates of the turned point,
// relative to the centre. The plain rule, beside swirl_band_plain.
struct SwirlSample {
  int u;
  int v;
};
SwirlSample swirl_sample(int x, int y, const SwirlAngle& angle);
