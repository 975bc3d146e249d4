#include "app/cli/start_option.h"

#include "driver/position_text.h"
#include "driver/show_position.h"
#include "driver/timeline.h"

std::string parse_start_option(const std::string& text, ShowStart* start) {
  // A scene starts as it always has: its own preparing steps, then its
  // first frame, the music moved on to it.
  if (find_show_start(text.c_str(), start)) return "";
  int64_t frame = -1;
  // A plain number is seconds, as with record --from.
  std::string error = read_show_position(text, BareNumber::kSeconds, false, &frame);
  if (!error.empty()) return "--start: " + error + " (the show runs " + show_range_text() + ")";
  if (frame < 0 || frame >= kShowFrames)
    return "--start " + text + " is outside the show (" + show_range_text() + ")";
  *start = ShowStart{};
  start->seek_frame = frame;
  return "";
}
