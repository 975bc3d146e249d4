// Where F12 puts screenshots by default: the user's pictures folder (as
// xdg-user-dir PICTURES names it, from ~/.config/user-dirs.dirs), then
// ~/Pictures, each with a moonlark folder inside. Not the current directory,
// which is unknown when the show is started from the desktop entry.
#pragma once

#include <string>

// `home` as $HOME gives it (empty: unset); `user_dirs` is the content of
// user-dirs.dirs ("" if there is none).
std::string screenshot_folder(const std::string& home, const std::string& user_dirs);
// The most of user-dirs.dirs that is read (the file holds a few lines).
inline constexpr size_t kMaxUserDirsSize = 64 * 1024;

// The same for this process's environment, read only when called (when a
// screenshot is saved, or the help names the folder). Empty, with the reason
// in `why`, when there is no folder to use.
std::string default_screenshot_folder(std::string* why);
