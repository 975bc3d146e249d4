// The frames folder on Windows: the same contract as frames_folder.cpp, with
// std::filesystem over wide-character paths.
#include "platform/frames_folder.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/files.h"
#include "platform/frame_writer.h"

namespace fs = std::filesystem;

namespace {

// Accepts exactly six ASCII digits followed by lower-case ".png": "000123.png" gives 123, while
// "123.png" fails on its length. The index is written only on success.
bool is_frame_name(const std::string& name, int64_t* index) {
  if (name.size() != 10 || name.compare(6, 4, ".png") != 0) return false;
  int64_t n = 0;
  for (int i = 0; i < 6; ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
    n = n * 10 + (name[i] - '0');
  }
  *index = n;
  return true;
}

}  // namespace

bool make_directories(const std::string& path, std::string* error) {
  std::error_code ec;
  fs::create_directories(native_path(path), ec);
  // What stands at the path decides the result, so a folder that already existed counts as
  // success; ec only chooses the wording of the error.
  if (!fs::is_directory(native_path(path))) {
    *error = ec ? "cannot create " + path + ": " + ec.message() : path + " is not a directory";
    return false;
  }
  return true;
}

OldFrames find_old_frames(const std::string& dir) {
  OldFrames old;
  std::error_code ec;
  // If the folder is missing or cannot be opened, ec is set and the loop runs zero times, so the
  // caller gets an empty result.
  for (const fs::directory_entry& e : fs::directory_iterator(native_path(dir), ec)) {
    const std::string name = utf8_path(e.path().filename());
    int64_t index;
    if (is_frame_name(name, &index)) old.frames.push_back(index);
    else if (name == "frames.csv") old.csv = true;
  }
  // Directory iteration has no specified order, so the indices are sorted ascending here.
  std::sort(old.frames.begin(), old.frames.end());
  return old;
}

bool remove_old_frames(const std::string& dir, const OldFrames& old, std::string* error) {
  std::vector<std::string> paths;
  for (int64_t index : old.frames) paths.push_back(FrameWriter::frame_path(dir, index));
  if (old.csv) paths.push_back(dir + "/frames.csv");
  // The first failure ends the loop, and files removed before it stay removed.
  for (const std::string& path : paths) {
    std::error_code ec;
    // A file that is already gone leaves ec clear, so it does not count as a failure.
    fs::remove(native_path(path), ec);
    if (ec) {
      *error = "cannot remove " + path + ": " + ec.message();
      return false;
    }
  }
  return true;
}
