#include "app/staged_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

std::string directory_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

StagedFile::~StagedFile() { discard(); }

bool StagedFile::create(const std::string& target, std::string* error) {
  discard();
  target_ = target;
  size_t slash = target.rfind('/');
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  // A hidden name, so a file browser or a glob on the extension does not pick
  // up the half-written file.
  std::string pattern = directory_of(target) + "/." + base + ".part-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd_ = mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) {
    *error = "cannot write in " + directory_of(target) + ": " + std::strerror(errno);
    return false;
  }
  temp_ = name.data();
  return true;
}

bool StagedFile::commit(std::string* error) {
  if (fd_ < 0) {
    *error = "nothing to write";
    return false;
  }
  // mkstemp makes the file private (0600); a finished file gets what any new
  // file would get under the user's umask.
  mode_t mask = umask(0);
  umask(mask);
  int failure = 0;
  if (fchmod(fd_, 0666 & ~mask) != 0 || fsync(fd_) != 0) failure = errno;
  if (close(fd_) != 0 && failure == 0) failure = errno;
  fd_ = -1;
  if (failure == 0 && std::rename(temp_.c_str(), target_.c_str()) != 0) failure = errno;
  bool ok = failure == 0;
  if (!ok) {
    *error = "cannot write " + target_ + ": " + std::strerror(failure);
    unlink(temp_.c_str());
  }
  temp_.clear();
  return ok;
}

void StagedFile::discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
}
