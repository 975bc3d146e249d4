// Where F12 puts screenshots by default: the user's pictures folder (as
// xdg-user-dir PICTURES names it, from ~/.config/user-dirs.dirs), then
// ~/Pictures, each with a moonlark folder inside. Not the current directory,
// which is unknown when the show is started from the desktop entry.
#pragma once

#include <string>

// `home` as $HOME gives it (empty: unset); `user_dirs` is the content of
// user-dirs.dirs ("" if there is none).
std::string screenshot_folder(const std::string& home, const std::string& user_dirs);
// The same for this process's environment.
std::string default_screenshot_folder();
