// Measurements of what the module sounds like, for the tests and for
// `xmcompose` itself: one note of an instrument on its own, the pitch it
// holds, and the DC offset of a rendering.
#pragma once

#include <cstdint>
#include <vector>

#include "render.h"
#include "xm_module.h"

namespace xmc {

// Plays `note` (1..96) of the instrument for `seconds` through libxmp, alone
// in a two-channel module at speed 6, 125 BPM.
Rendering render_note(const XmInstrument& instrument, int note, double seconds);

// Largest departure, in cents, of the fundamental's instantaneous frequency
// from its mean between `from` and `to` seconds. The fundamental is taken
// near `frequency` (Hz) through a 16-cycle Hann window every millisecond.
double pitch_deviation_cents(const std::vector<int16_t>& frames, double frequency, double from,
                             double to);

// The larger of the two channels' mean value, in dB of full scale.
double dc_offset_dbfs(const std::vector<int16_t>& frames);

}  // namespace xmc
