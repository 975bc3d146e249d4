/*
 * Finds the folder for screenshots by scanning the text of user-dirs.dirs for the pictures entry
 * and adding a moonlark folder to it. The default variant gathers the environment and that text
 * for the parser, unless the system itself names a pictures folder.
 */
#include "app/screenshot_folder.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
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

std::string default_screenshot_folder() {
  const std::string system_pictures = system_pictures_dir();
  if (!system_pictures.empty()) return system_pictures + "\\moonlark";
  const char* home = std::getenv("HOME");
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string config_home = config && *config ? config : std::string(home ? home : "") + "/.config";
  std::ifstream in(config_home + "/user-dirs.dirs");
  // A file that cannot be opened gives an empty string, which leads to the Pictures fallback.
  std::string dirs((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return screenshot_folder(home ? home : "", dirs);
}
