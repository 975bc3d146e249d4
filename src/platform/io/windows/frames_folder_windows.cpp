// The frames folder on Windows: the same contract as frames_folder.cpp, with
// std::filesystem over wide-character paths.
#include "platform/io/frames_folder.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/files.h"
#include "platform/io/frame_writer.h"

namespace fs = std::filesystem;

bool make_directories(const std::string& path, std::string* error) {
  std::error_code ec;
  fs::create_directories(native_path(path), ec);
  // The outcome is judged by whether a folder is there afterwards, so one that existed already
  // counts as success. With no error code, something other than a folder holds the name.
  if (!fs::is_directory(native_path(path))) {
    *error = ec ? "cannot create " + path + ": " + ec.message() : path + " is not a directory";
    return false;
  }
  return true;
}

OldFrames find_old_frames(const std::string& dir) {
  OldFrames old;
  std::error_code ec;
  // A folder that cannot be opened gives an empty loop, and so an empty result rather than an
  // error.
  for (const fs::directory_entry& e : fs::directory_iterator(native_path(dir), ec)) {
    const std::string name = utf8_path(e.path().filename());
    int64_t index;
    if (is_frame_name(name, &index)) old.frames.push_back(index);
    else if (name == "frames.csv") old.csv = true;
  }
  // Directory order is unspecified, hence the sort.
  std::sort(old.frames.begin(), old.frames.end());
  return old;
}

// Stops at the first failure, with the earlier files already gone. A file that has vanished
// meanwhile is no error to fs::remove.
bool remove_old_frames(const std::string& dir, const OldFrames& old, std::string* error) {
  std::vector<std::string> paths;
  for (int64_t index : old.frames) paths.push_back(FrameWriter::frame_path(dir, index));
  if (old.csv) paths.push_back(dir + "/frames.csv");
  for (const std::string& path : paths) {
    std::error_code ec;
    fs::remove(native_path(path), ec);
    if (ec) {
      *error = "cannot remove " + path + ": " + ec.message();
      return false;
    }
  }
  return true;
}
