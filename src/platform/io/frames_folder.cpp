/*
 * Prepares the output folder and handles the frames of an earlier run. find_old_frames() only
 * lists what it recognises by name, and remove_old_frames() rebuilds the paths from that list, so
 * files with other names are left alone.
 */
#include "platform/io/frames_folder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/io/frame_writer.h"

bool make_directories(const std::string& path, std::string* error) {
  // Starting at 1 passes over a leading slash; "/a/b" tries "/a", then "/a/b". A part ending in a
  // slash, from a doubled or trailing one, is skipped below.
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string part = path.substr(0, end);
    if (!part.empty() && part.back() != '/' && mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
      *error = errno == ENOTDIR ? part.substr(0, part.rfind('/')) + " is not a directory"
                                : "cannot create " + part + ": " + std::strerror(errno);
      return false;
    }
    if (end == std::string::npos) break;
  }
  struct stat st {};
  // EEXIST was accepted above for files too, so the final path is checked; stat follows links, so
  // a link to a directory passes.
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *error = path + " is not a directory";
    return false;
  }
  return true;
}

OldFrames find_old_frames(const std::string& dir) {
  OldFrames old;
  DIR* d = opendir(dir.c_str());
  // A folder that cannot be opened counts as having no old frames.
  if (!d) return old;
  while (const dirent* e = readdir(d)) {
    int64_t index;
    if (is_frame_name(e->d_name, &index)) old.frames.push_back(index);
    else if (std::strcmp(e->d_name, "frames.csv") == 0) old.csv = true;
  }
  closedir(d);
  std::sort(old.frames.begin(), old.frames.end());
  return old;
}

bool remove_old_frames(const std::string& dir, const OldFrames& old, std::string* error) {
  std::vector<std::string> paths;
  for (int64_t index : old.frames) paths.push_back(FrameWriter::frame_path(dir, index));
  if (old.csv) paths.push_back(dir + "/frames.csv");
  for (const std::string& path : paths) {
    // unlink() removes a link itself, never what it points to.
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
      *error = "cannot remove " + path + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}
