/*
 * Builds the closing sentence of a recording from the figures in RecordSummary. The parts are
 * formatted into fixed buffers, where snprintf cuts text that is too long, and then joined in one
 * of two wordings, for a video or for sound alone.
 */
#include "app/record/record_summary.h"

#include <cstdio>

#include "driver/show_position.h"
#include "viewer/show_time.h"

namespace {

// Decimal units, as file managers show sizes.
std::string size_text(int64_t bytes) {
  char text[32];
  if (bytes < 1000) std::snprintf(text, sizeof text, "%lld bytes", static_cast<long long>(bytes));
  else if (bytes < 1000 * 1000) std::snprintf(text, sizeof text, "%.1f kB", static_cast<double>(bytes) / 1e3);
  else if (bytes < 1000LL * 1000 * 1000) std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
  else std::snprintf(text, sizeof text, "%.2f GB", static_cast<double>(bytes) / 1e9);
  return text;
}

}  // namespace

std::string record_summary_text(const RecordSummary& s) {
  char length[32];
  format_show_time(s.show_frames, length, sizeof length);
  // Counted from show frames, not pictures, so a lower --fps does not change the speed.
  const double show_seconds = static_cast<double>(s.show_frames) / 70.0;
  char speed[64];
  // Keeps a time of zero out of the division below.
  if (s.seconds_taken <= 0) {
    std::snprintf(speed, sizeof speed, "at once");
  } else {
    const double times = show_seconds / s.seconds_taken;
    // Below 1 the ratio is turned over: 60 seconds of show in 120 gives 0.5, printed as 2.0 times
    // slower.
    if (times >= 1)
      std::snprintf(speed, sizeof speed, "%.1f times faster than real time", times);
    else
      std::snprintf(speed, sizeof speed, "%.1f times slower than real time", 1 / times);
  }
  char taken[32];
  std::snprintf(taken, sizeof taken, s.seconds_taken < 1 ? "%.2f s" : "%.1f s", s.seconds_taken);
  char line[512];
  // record_show sets `pictures` only for a video.
  if (s.pictures > 0) {
    std::snprintf(line, sizeof line, "%s written: %s, %s of video and sound, %lld frames at %d fps, in %s (%s)",
                  s.file.c_str(), size_text(s.bytes).c_str(), length, static_cast<long long>(s.pictures), s.fps,
                  taken, speed);
  } else {
    std::snprintf(line, sizeof line, "%s written: %s, %s of sound (%lld frames of the show), in %s (%s)",
                  s.file.c_str(), size_text(s.bytes).c_str(), length, static_cast<long long>(s.show_frames),
                  taken, speed);
  }
  return line;
}
