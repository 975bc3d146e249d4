// Frame blending (--blend): on a display whose refresh rate is no multiple
// of 70 Hz, a tick shows for a varying number of refreshes (on 60 Hz one is
// stepped over every sixth); blended, each refresh shows the newest frame
// mixed with the one before by how far the clock has gone from the one to
// the other, so the picture moves evenly, softly, one tick behind the clock.
// Off by default; the frames folder, the recording and screenshots never
// blend.
#pragma once

#include <cstddef>
#include <cstdint>

// False on a display refreshing at a whole multiple of 70 Hz (within half a
// hertz): there every tick shows whole for the same number of refreshes.
bool blending_helps(double refresh_hz);

// The weight of the newest frame against the one before it, for a refresh
// seen `seconds_since_tick` after the newest frame's tick fired: 0 at the
// tick, 1 a whole tick later (and after).
double blend_weight(double seconds_since_tick);

// The weight as mix_argb applies it: in 256ths, rounded to nearest (0 shows
// the older frame whole, 256 the newer).
int blend_steps(double weight);

// dst = older * (1 - weight) + newer * weight, each 8-bit channel of n
// 0xAARRGGBB pixels rounded to nearest; weight 0 and 1 copy exactly. The
// top byte is set to 0xFF; the other three are mixed alike, so pixels whose
// bytes lie in memory as red, green, blue, alpha (the page's) mix the same.
void mix_argb(uint32_t* dst, const uint32_t* older, const uint32_t* newer, size_t n, double weight);
