// OutputFile on Windows: the same contract as output_file.cpp, with the calls
// Windows has. The temporary is created exclusively (_O_EXCL) beside the
// target; commit moves it over the target (MoveFileExW, replacing only when
// allowed: without MOVEFILE_REPLACE_EXISTING a taken name is refused). A
// reparse point (a link) under the name is refused as a link is on POSIX;
// a read-only file is not replaced. Modes do not exist here.
#include "platform/io/output_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

// clang-format off
#include <windows.h>
#include <io.h>
// clang-format on

#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

// Gives the reason the target may not be replaced, or an empty string when nothing stands in the
// way. symlink_status looks at the name itself rather than at what a link points to, so the link
// test can work.
std::string refusal(const std::string& target, Replace replace) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(native_path(target), ec);
  if (ec || !fs::exists(st)) return "";
  if (fs::is_symlink(st)) return target + " is a symbolic link; not replaced (name the file itself, or remove the link)";
  if (fs::is_directory(st)) return target + " is a directory";
  if (!fs::is_regular_file(st)) return target + " is not a regular file; not replaced";
  if (replace == Replace::kRefused) return target + " already exists; not replaced (--no-clobber)";
  if ((st.permissions() & fs::perms::owner_write) == fs::perms::none) return target + " is read-only; not replaced";
  return "";
}

// Tells a refusal over an occupied name from other failures. A link whose target is gone still
// counts as occupying it.
bool taken(const std::string& target) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(native_path(target), ec));
}

}  // namespace

// Keeps the separator for a root, since "C:" alone would mean the current folder of that drive:
// "C:\a.png" gives "C:\", while "out\a.png" gives "out".
std::string directory_of(const std::string& path) {
  const size_t slash = last_separator(path);
  if (slash == std::string::npos) return ".";
  if (slash == 0) return path.substr(0, 1);
  if (slash == 2 && path[1] == ':') return path.substr(0, 3);  // C:\ itself
  return path.substr(0, slash);
}

std::string base_name_of(const std::string& path) {
  const size_t slash = last_separator(path);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

unsigned process_umask() { return 0; }

std::string check_output(const std::string& target, Replace replace) {
  const std::string dir = directory_of(target);
  std::error_code ec;
  if (!fs::exists(native_path(dir), ec)) return "cannot write in " + dir + ": " + std::strerror(ENOENT);
  if (!fs::is_directory(native_path(dir), ec)) return "cannot write in " + dir + ": " + std::strerror(ENOTDIR);
  return refusal(target, replace);
}

OutputFile::~OutputFile() { discard(); }

bool OutputFile::create(const std::string& target, Replace replace, std::string* error, bool* exists) {
  // An object used again first drops the temporary of its previous target.
  discard();
  target_ = target;
  replace_ = replace;
  if (exists) *exists = false;
  if (std::string why = check_output(target, replace); !why.empty()) {
    if (exists && replace == Replace::kRefused && taken(target)) *exists = true;
    *error = why;
    return false;
  }
  // Being in the target's own folder keeps the final move within one volume. For "out\a.png" the
  // name begins "out\.a.png.part-".
  fd_ = create_private_file(directory_of(target) + "\\." + base_name_of(target) + ".part-", &temp_);
  if (fd_ < 0) {
    *error = "cannot write in " + directory_of(target) + ": " + std::strerror(errno);
    return false;
  }
  // Hidden, as a dot name is elsewhere.
  SetFileAttributesW(native_path(temp_).c_str(), FILE_ATTRIBUTE_HIDDEN);
  return true;
}

// A failure leaves the temporary in place until discard or the destructor removes it.
bool OutputFile::write(const void* bytes, size_t count, std::string* error) {
  if (write_fully(fd_, bytes, count, -1)) return true;
  *error = target_ + ": write failed (" + std::strerror(errno) + ")";
  return false;
}

bool OutputFile::commit(std::string* error, bool* exists) {
  if (exists) *exists = false;
  if (fd_ < 0) {
    *error = "nothing to write";
    return false;
  }
  // The target may have changed since create, so it is checked again. Even when refused, the code
  // goes on to close the file and remove the temporary.
  const std::string why = refusal(target_, replace_);
  if (!why.empty() && exists && replace_ == Replace::kRefused && taken(target_)) *exists = true;
  int failure = 0;
  // The flush comes before the move, so a durable file's bytes are on the disk before it takes the
  // target's name.
  if (why.empty() && durable_ && _commit(fd_) != 0) failure = errno;
  // Closed before the move, as Windows normally will not rename a file that is open. The first
  // error is the one kept.
  if (_close(fd_) != 0 && failure == 0) failure = errno;
  fd_ = -1;
  if (why.empty() && failure == 0) {
    // The hidden attribute would otherwise travel with the file to its final name.
    SetFileAttributesW(native_path(temp_).c_str(), FILE_ATTRIBUTE_NORMAL);
    const DWORD flags = replace_ == Replace::kAllowed ? MOVEFILE_REPLACE_EXISTING : 0;
    if (!MoveFileExW(native_path(temp_).c_str(), native_path(target_).c_str(), flags)) {
      const DWORD code = GetLastError();
      // A name taken between the check above and the move shows up here when replacing is refused.
      // It sets `exists`, so a caller can try another name.
      failure = code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS ? EEXIST
                : code == ERROR_ACCESS_DENIED                              ? EACCES
                                                                           : EIO;
      if (failure == EEXIST && exists) *exists = true;
    }
  }
  const bool ok = why.empty() && failure == 0;
  if (!ok) {
    *error = !why.empty() ? why : "cannot write " + target_ + ": " + std::strerror(failure);
    remove_file(temp_);
  }
  // With the name cleared and fd_ at -1, the destructor's discard has nothing left to do.
  temp_.clear();
  return ok;
}

void OutputFile::discard() {
  // Closing comes first because an open file normally cannot be deleted on Windows. Calling this
  // again, or after commit, does nothing.
  if (fd_ >= 0) _close(fd_);
  fd_ = -1;
  if (!temp_.empty()) remove_file(temp_);
  temp_.clear();
}
