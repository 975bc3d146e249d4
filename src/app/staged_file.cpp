#include "app/staged_file.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "platform/files.h"

std::string directory_of(const std::string& path) {
  size_t slash = last_separator(path);
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

StagedFile::~StagedFile() { discard(); }

bool StagedFile::create(const std::string& target, std::string* error) {
  discard();
  target_ = target;
  size_t slash = last_separator(target);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  // A hidden name, so a file browser or a glob on the extension does not pick
  // up the half-written file.
  fd_ = create_private_file(directory_of(target) + "/." + base + ".part-", &temp_);
  if (fd_ < 0) {
    *error = "cannot write in " + directory_of(target) + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool StagedFile::commit(std::string* error) {
  if (fd_ < 0) {
    *error = "nothing to write";
    return false;
  }
  int failure = 0;
#ifndef _WIN32
  // The temporary file is private (0600); a finished file gets what any new
  // file would get under the user's umask.
  mode_t mask = umask(0);
  umask(mask);
  if (fchmod(fd_, 0666 & ~mask) != 0) failure = errno;
#endif
  if (!sync_and_close(fd_) && failure == 0) failure = errno;
  fd_ = -1;
  if (failure == 0 && !replace_file(temp_, target_)) failure = errno;
  bool ok = failure == 0;
  if (!ok) {
    *error = "cannot write " + target_ + ": " + std::strerror(failure);
    remove_file(temp_);
  }
  temp_.clear();
  return ok;
}

void StagedFile::discard() {
  if (fd_ >= 0) close_file(fd_);
  fd_ = -1;
  if (!temp_.empty()) remove_file(temp_);
  temp_.clear();
}
