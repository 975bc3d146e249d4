#include "app/start_option.h"

#include <cstdio>

#include "app/record_options.h"
#include "driver/show_position.h"
#include "driver/timeline.h"

namespace {

std::string time_of(int64_t frame) {
  long long hundredths = static_cast<long long>(frame) * 100 / kShowFps;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld.%02lld", hundredths / 6000, hundredths / 100 % 60, hundredths % 100);
  return text;
}

}  // namespace

std::string parse_start_option(const std::string& text, ShowStart* start) {
  // A scene starts as it always has: its own preparing steps, then its
  // first frame, the music moved on to it.
  if (find_show_start(text.c_str(), start)) return "";
  const std::string range = "the show runs from 0:00.00 to " + time_of(kShowFrames - 1) + " (frames 0 to " +
                            std::to_string(kShowFrames - 1) + "), or give a scene name";
  int64_t frame = -1;
  std::string error = parse_show_position(text, false, &frame);
  if (!error.empty()) return "--start " + error + "; " + range;
  if (frame < 0 || frame >= kShowFrames) return "--start " + text + " is past the end of the show; " + range;
  *start = ShowStart{};
  start->seek_frame = frame;
  return "";
}
