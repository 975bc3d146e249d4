// Reads an XM file's order list and patterns and works out when each order
// position starts, the way a player steps through rows: speed and BPM from
// Fxx (on its own row), pattern delay EEx, pattern break Dxx, jump Bxx.
#pragma once

#include <cstdint>
#include <vector>

namespace xmc {

// One row as played: where it starts, how many ticks it lasts and the note
// (0 none, 97 key off) each channel starts on it.
struct PlayedRow {
  int order = 0, row = 0;
  double start = 0.0;  // seconds
  int ticks = 0;
  double seconds = 0.0;
  std::vector<uint8_t> notes;
};

struct SongTiming {
  std::vector<double> order_start;  // seconds; -1 for a position never played
  double duration = 0.0;            // one pass, seconds
  std::vector<PlayedRow> rows;      // in playing order
};

// With sample_rate 0 a tick lasts exactly 2.5 / BPM seconds; otherwise it
// lasts a whole number of samples at that rate, rounded down, as players
// that mix tick by tick (libxmp, libopenmpt) play it.
// Throws std::runtime_error if the file is not a readable XM module.
SongTiming song_timing(const std::vector<uint8_t>& xm, int sample_rate = 0);

}  // namespace xmc
