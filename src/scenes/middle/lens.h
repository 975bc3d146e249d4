// The pulsing lens: the picture through an elliptical lens centred on the
// screen that swings between a mild pinch and a strong bulge every 60 ticks.
#pragma once

#include <cstdint>

// -ln(sin(v * pi / 320)) to six decimals for v = 1..159; entry 0 is 0.
extern const float lens_profile[160];
// e^(k * lens_profile[v]) for this frame's lens power k.
extern float lens_scales[160];

// The elliptical distance minus one of every pixel (semi-axes 160 and 100,
// 0..159 inside, 0 outside, 255 at the centre) into buffer_c: in integers,
// exactly the bytes of build_lens_distances_plain, the rule in extended
// precision (for tests and benchmarks).
void build_lens_distances();
void build_lens_distances_plain();
// The lens power for a clock value: between 0 and 0.6 for two thirds of the
// 60-tick period, down to -2 in the other third.
long double lens_power(int32_t t);
// Fills lens_scales for lens power k.
void build_lens_scales(long double k);
// Draws the band of back_buffer through the lens with the current lens_scales.
void draw_lens_band();
// The same band computed pixel by pixel as the effect is defined; the fast
// draw_lens_band is held to its bytes.
void draw_lens_band_plain();
// Computes k from ticks, fills lens_scales and draws the band of back_buffer.
void lens_frame();
// Fades in from black, then five white flashes; returns after tick 4352.
void lens_scene();
