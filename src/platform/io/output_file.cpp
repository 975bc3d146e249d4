#include "platform/io/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// May the program replace this existing regular file? Root's access() says
// yes to everything, so for root the permission bits decide, as for cp -i.
bool may_replace(const std::string& path, const struct stat& st) {
  if ((st.st_mode & 0222) == 0) return false;
  return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// The reason an existing `st` under `target` may not be replaced, or "".
std::string refusal(const std::string& target, const struct stat& st, Replace replace) {
  if (S_ISLNK(st.st_mode)) return target + " is a symbolic link; not replaced (name the file itself, or remove the link)";
  if (S_ISDIR(st.st_mode)) return target + " is a directory";
  if (!S_ISREG(st.st_mode)) return target + " is not a regular file; not replaced";
  if (replace == Replace::kRefused) return target + " already exists; not replaced (--no-clobber)";
  if (!may_replace(target, st)) return target + " is read-only; not replaced";
  return "";
}

}  // namespace

std::string directory_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string base_name_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

unsigned process_umask() {
  static const unsigned mask = [] {
    mode_t m = umask(0);
    umask(m);
    return static_cast<unsigned>(m);
  }();
  return mask;
}

std::string check_output(const std::string& target, Replace replace) {
  const std::string dir = directory_of(target);
  struct stat dir_st {};
  if (stat(dir.c_str(), &dir_st) != 0) return "cannot write in " + dir + ": " + std::strerror(errno);
  if (!S_ISDIR(dir_st.st_mode)) return "cannot write in " + dir + ": " + std::strerror(ENOTDIR);
  if (faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    return "cannot write in " + dir + ": " + std::strerror(errno);
  struct stat st {};
  if (lstat(target.c_str(), &st) != 0) return "";  // nothing there yet
  std::string why = refusal(target, st, replace);
  if (!why.empty()) return why;
  // In a sticky folder (/tmp) only a file's owner, the folder's owner or
  // root may rename over it: found out now, not after the whole render.
  const uid_t me = geteuid();
  if ((dir_st.st_mode & S_ISVTX) && me != 0 && st.st_uid != me && dir_st.st_uid != me)
    return target + " belongs to another user in a shared folder; not replaced";
  return "";
}

OutputFile::~OutputFile() { discard(); }

bool OutputFile::create(const std::string& target, Replace replace, std::string* error, bool* exists) {
  discard();
  target_ = target;
  replace_ = replace;
  if (exists) *exists = false;
  if (std::string why = check_output(target, replace); !why.empty()) {
    struct stat st {};
    if (exists && replace == Replace::kRefused && lstat(target.c_str(), &st) == 0) *exists = true;
    *error = why;
    return false;
  }
  process_umask();  // read before any thread could be creating files
  // A hidden name, so a file browser or a glob on the extension does not
  // pick up the half-written file; mkostemp creates it with O_EXCL.
  std::string pattern = directory_of(target) + "/." + base_name_of(target) + ".part-XXXXXX";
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

bool OutputFile::write(const void* bytes, size_t count, std::string* error) {
  const char* p = static_cast<const char*>(bytes);
  while (count > 0) {
    ssize_t n = ::write(fd_, p, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = target_ + ": write failed (" + std::strerror(n < 0 ? errno : EIO) + ")";
      return false;
    }
    p += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

bool OutputFile::commit(std::string* error, bool* exists) {
  if (exists) *exists = false;
  if (fd_ < 0) {
    *error = "nothing to write";
    return false;
  }
  // mkstemp makes the file private (0600); it gets the mode of the file it
  // replaces, or what any new file would get under the user's umask.
  mode_t mode = 0666 & ~static_cast<mode_t>(process_umask());
  std::string why;
  struct stat st {};
  if (lstat(target_.c_str(), &st) == 0) {
    why = refusal(target_, st, replace_);
    if (exists && replace_ == Replace::kRefused) *exists = true;
    mode = st.st_mode & 0777;
  }
  int failure = 0;
  if (why.empty() && (fchmod(fd_, mode) != 0 || (durable_ && fsync(fd_) != 0))) failure = errno;
  if (close(fd_) != 0 && failure == 0) failure = errno;
  fd_ = -1;
  if (why.empty() && failure == 0) {
    // rename() never follows a link under the target's name: at worst a link
    // put there since the check above is itself replaced. Without
    // replacing, the name is taken only if nothing took it meanwhile.
    int rc = replace_ == Replace::kAllowed
                 ? std::rename(temp_.c_str(), target_.c_str())
                 : renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && replace_ == Replace::kRefused && errno == EINVAL) {
      // A file system without RENAME_NOREPLACE: link() refuses a taken name too.
      rc = link(temp_.c_str(), target_.c_str());
      if (rc == 0) unlink(temp_.c_str());
    }
    if (rc != 0) {
      failure = errno;
      if (failure == EEXIST && exists) *exists = true;
    }
  }
  const bool ok = why.empty() && failure == 0;
  if (!ok) {
    *error = !why.empty() ? why : "cannot write " + target_ + ": " + std::strerror(failure);
    unlink(temp_.c_str());
  }
  temp_.clear();
  return ok;
}

void OutputFile::discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
}
