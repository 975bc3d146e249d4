/*
 * Searches the whole list for 70 Hz before trying 140 Hz, so a 70 Hz mode in another pixel format
 * still beats a 140 Hz one in the desktop's.
 */
#include "platform/live/display_rate.h"

std::optional<ScreenMode> fitting_mode(const std::vector<ScreenMode>& modes, const ScreenMode& desktop) {
  if (desktop.refresh_hz > 0 && desktop.refresh_hz % 70 == 0) return std::nullopt;
  for (const int hz : {70, 140}) {
    std::optional<ScreenMode> other_format;
    for (const ScreenMode& m : modes) {
      if (m.w != desktop.w || m.h != desktop.h || m.refresh_hz != hz) continue;
      if (m.format == desktop.format) return m;
      if (!other_format) other_format = m;
    }
    if (other_format) return other_format;
  }
  return std::nullopt;
}
