// Reads an XM file's order list and patterns and works out when each order
// position starts, the way a player steps through rows: speed and BPM from
// Fxx (on its own row), pattern delay EEx, pattern break Dxx, jump Bxx.
#pragma once

#include <cstdint>
#include <vector>

namespace xmc {

struct SongTiming {
  std::vector<double> order_start;  // seconds; -1 for a position never played
  double duration = 0.0;            // one pass, seconds
};

// With sample_rate 0 a tick lasts exactly 2.5 / BPM seconds; otherwise it
// lasts a whole number of samples at that rate, rounded down, as players
// that mix tick by tick (libxmp, libopenmpt) play it.
// Throws std::runtime_error if the file is not a readable XM module.
SongTiming song_timing(const std::vector<uint8_t>& xm, int sample_rate = 0);

}  // namespace xmc
