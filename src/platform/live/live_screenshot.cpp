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
  mailbox_.take_if_newer(shot_.get(), &shot_seen_);  // the newest frame, or the last one taken
  Dac dac;
  std::memcpy(dac.colours.data(), shot_->dac, sizeof shot_->dac);
  std::string error;
  std::vector<std::string> names;
  std::string dir = options_.screenshot_dir;
  if (dir.empty()) dir = options_.default_screenshot_dir ? options_.default_screenshot_dir(&error) : ".";
  // The folder and its parents are made when missing, as the user may name one.
  if (!dir.empty() && make_parent_directories(dir + "/.", &error))
    names = write_screenshot(dir, shot_->pixels, dac, std::time(nullptr), &error);
  if (names.size() != 2) {
    std::fprintf(stderr, "moonlark: screenshot failed: %s\n", error.c_str());
    *path_or_error = error;
    return false;
  }
  const bool printed =
      std::printf("screenshot: %s %s\n", names[0].c_str(), names[1].c_str()) > 0 && std::fflush(stdout) == 0;
  if (!printed) {
    std::fprintf(stderr, "moonlark: screenshot saved as %s and %s, but its name could not be printed (%s)\n",
                 names[0].c_str(), names[1].c_str(), std::strerror(errno));
    std::clearerr(stdout);
  }
  *path_or_error = names[0];
  return true;
}
