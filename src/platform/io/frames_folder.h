// The folder `moonlark frames` writes into: made when missing, and what an
// earlier run left in it (NNNNNN.png and frames.csv, nothing else counts).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// mkdir -p: `path` and its missing parents (mode 0777 under the umask).
// False with a reason if a part is not a directory or cannot be made.
bool make_directories(const std::string& path, std::string* error);

// True for a frame's file name, exactly six digits and ".png", with its number.
inline bool is_frame_name(std::string_view name, int64_t* index) {
  if (name.size() != 10 || name.substr(6) != ".png") return false;
  int64_t n = 0;
  for (int i = 0; i < 6; ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
    n = n * 10 + (name[i] - '0');
  }
  *index = n;
  return true;
}

struct OldFrames {
  std::vector<int64_t> frames;  // the numbers of the NNNNNN.png files, in order
  bool csv = false;             // frames.csv
};
// The frames of an earlier run in `dir`: names of exactly six digits and
// ".png", and frames.csv.
OldFrames find_old_frames(const std::string& dir);
// Removes those files (never anything else). False with a reason on the
// first that cannot be removed.
bool remove_old_frames(const std::string& dir, const OldFrames& old, std::string* error);
