// Plays a module once through libxmp as the show does (FastTracker 2 mode,
// 44100 Hz stereo, 16 bits) and keeps the sound and the moments at which
// each order position began.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace xmc {

inline constexpr int kRenderRate = 44100;

struct Rendering {
  std::vector<int16_t> frames;       // interleaved left, right
  std::vector<double> order_start;   // seconds, from the player's own clock
  double reported_duration = 0.0;    // seconds, libxmp's estimate before playing
};

// Throws std::runtime_error if libxmp cannot load the module. With `solo`
// not empty only those channels (0-based) sound: a stem of the mix.
Rendering render_with_libxmp(const std::vector<uint8_t>& xm, const std::vector<int>& solo = {});

void write_wav(const std::string& path, const std::vector<int16_t>& frames);

struct LevelReport {
  double peak_dbfs = 0.0;
  long clipped = 0;             // samples at full scale
  double longest_quiet = 0.0;   // seconds below -60 dBFS (50 ms windows), up to `until`
  double last_sound = 0.0;      // end of the last 50 ms window above -60 dBFS, seconds
};

LevelReport measure_levels(const std::vector<int16_t>& frames, double until_seconds);

}  // namespace xmc
