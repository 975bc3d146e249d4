#include "app/screenshot_folder.h"

#include <cstdlib>
#include <sstream>

#include "platform/files.h"

std::string screenshot_folder(const std::string& home, const std::string& user_dirs) {
  std::string pictures;
  std::istringstream lines(user_dirs);
  std::string line;
  while (std::getline(lines, line)) {
    // XDG_PICTURES_DIR="$HOME/Pictures" (the only form the file uses)
    const std::string key = "XDG_PICTURES_DIR=\"";
    size_t at = line.find(key);
    // Only blanks may precede the key, so a line starting with # is skipped.
    if (at == std::string::npos || line.find_first_not_of(" \t") != at) continue;
    size_t end = line.rfind('"');
    // Skips an empty value, and a line whose only quote is the opening one.
    if (end <= at + key.size()) continue;
    std::string value = line.substr(at + key.size(), end - at - key.size());
    if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
    // xdg-user-dir falls back to home for a folder set to home itself.
    if (!value.empty() && value[0] == '/' && value != home && value != home + "/") pictures = value;
  }
  if (pictures.empty()) pictures = (home.empty() ? std::string(".") : home) + "/Pictures";
  return pictures + "/moonlark";
}

std::string default_screenshot_folder(std::string* why) {
  const std::string system_pictures = system_pictures_dir();
  if (!system_pictures.empty()) return system_pictures + "\\moonlark";
  // Without a home there is no pictures folder, and the current folder is
  // not one (it is unknown when the show is started from the desktop entry).
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') {
    *why = "no pictures folder, as HOME is not set to a folder; give one with --screenshot-dir";
    return "";
  }
  // XDG base directories must be absolute; a relative one is ignored, as
  // for the sound setup.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string config_home = config && config[0] == '/' ? config : std::string(home) + "/.config";
  // Read as untrusted input: a FIFO, a device or a huge file there is
  // passed over, and the usual ~/Pictures is used.
  std::string dirs;
  if (read_small_file(config_home + "/user-dirs.dirs", kMaxUserDirsSize, &dirs) != SmallFile::kRead) dirs.clear();
  return screenshot_folder(home, dirs);
}
