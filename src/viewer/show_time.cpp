#include "viewer/show_time.h"

#include <cstdio>

void format_show_time(int64_t frame, char* out, size_t size) {
  if (frame < 0) frame = 0;
  // frame * 100 / 70 is never exactly half way, so rounding half up here is
  // the nearest hundredth.
  long long hundredths = (static_cast<long long>(frame) * 100 + 35) / 70;
  std::snprintf(out, size, "%lld:%02lld.%02lld", hundredths / 6000, hundredths / 100 % 60, hundredths % 100);
}

std::string show_time_text(int64_t frame) {
  char text[32];
  format_show_time(frame, text, sizeof text);
  return text;
}
