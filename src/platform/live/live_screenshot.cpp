#include "platform/live/live_backend.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/io/screenshot.h"

// s and F12: the frame on screen as PNG files in the screenshot folder. The
// names go to standard output; the overlay names the file (the viewer core
// writes the note).
bool LiveBackend::save_screenshot(std::string* path_or_error) {
  // With a view on screen, what is seen: the frame shown and its view (a
  // third file); else the newest frame, or the last one taken.
  const bool with_view = !view_shown_.empty();
  if (with_view) *shot_ = *shown_;
  else mailbox_.take_if_newer(shot_.get(), &shot_seen_);
  const ScreenshotPicture seen{view_shown_.rgb.data(), view_shown_.width, view_shown_.height};
  Dac dac;
  std::memcpy(dac.colours.data(), shot_->dac, sizeof shot_->dac);
  std::string error;
  std::vector<std::string> names;
  std::string dir = options_.screenshot_dir;
  if (dir.empty()) dir = options_.default_screenshot_dir ? options_.default_screenshot_dir(&error) : ".";
  // The folder and its parents are made when missing, as the user may name one.
  if (!dir.empty() && make_parent_directories(dir + "/.", &error))
    names = write_screenshot(dir, shot_->pixels, dac, std::time(nullptr), &error, with_view ? &seen : nullptr);
  if (names.size() != (with_view ? 3u : 2u)) {
    std::fprintf(stderr, "moonlark: screenshot failed: %s\n", error.c_str());
    *path_or_error = error;
    return false;
  }
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : " ") + name;
  const bool printed = std::printf("screenshot: %s\n", list.c_str()) > 0 && std::fflush(stdout) == 0;
  if (!printed) {
    std::fprintf(stderr, "moonlark: screenshot saved as %s, but its name could not be printed (%s)\n",
                 list.c_str(), std::strerror(errno));
    std::clearerr(stdout);
  }
  *path_or_error = names[0];
  return true;
}
