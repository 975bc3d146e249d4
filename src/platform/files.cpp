/*
 * Carries out file operations on POSIX and Windows, with the two variants side by side and one
 * kind of result for the caller. Calls through std::filesystem or the wide-character API convert
 * the UTF-8 string with native_path, while the POSIX branches pass its bytes on unchanged. Several
 * functions report the reason for a failure in errno, so cleanup has to preserve it. The writing
 * helpers fit one order: create_private_file makes a temporary, write_fully fills it,
 * sync_and_close ends it and replace_file gives it the final name.
 */
#include "platform/files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <system_error>

#ifdef _WIN32
// clang-format off
#include <windows.h>
#include <io.h>
#include <shlobj.h>
// clang-format on
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

fs::path native_path(const std::string& utf8) {
  // The char8_t string tells std::filesystem that the bytes are UTF-8; from plain char, Windows
  // would decode them in its own code page.
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string utf8_path(const fs::path& path) {
  const std::u8string s = path.u8string();
  return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

size_t last_separator(const std::string& path) {
#ifdef _WIN32
  return path.find_last_of("/\\");
#else
  return path.rfind('/');
#endif
}

int open_for_reading(const std::string& path) {
#ifdef _WIN32
  return _wopen(native_path(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
#else
  return open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
#endif
}

SmallFile read_small_file(const std::string& path, size_t limit, std::string* text) {
  text->clear();
  const int fd = open_for_reading(path);
  if (fd < 0) return errno == ENOENT ? SmallFile::kMissing : SmallFile::kFailed;
  struct stat st {};
  // The type is taken from the open descriptor, not from the path, so the file checked is the one
  // read below even if the name changes hands in between.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
#ifdef _WIN32
    _close(fd);
#else
    close(fd);
#endif
    return SmallFile::kNotRegular;
  }
  char buf[4096];
  bool failed = false;
  // Goes on at exactly `limit` bytes, as only another read tells a file that just fits from a
  // longer one. With a limit of 4096, a 4096-byte file fills one read and the next returns 0
  // (kRead); one more byte makes it kTooLarge.
  while (text->size() <= limit) {
#ifdef _WIN32
    const int n = _read(fd, buf, sizeof buf);
#else
    const ssize_t n = read(fd, buf, sizeof buf);
#endif
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      failed = true;
      break;
    }
    text->append(buf, static_cast<size_t>(n));
  }
  // Closing may overwrite errno, and kFailed has to leave the reason the read failed.
  const int saved = errno;
#ifdef _WIN32
  _close(fd);
#else
  close(fd);
#endif
  errno = saved;
  if (failed) return SmallFile::kFailed;
  return text->size() > limit ? SmallFile::kTooLarge : SmallFile::kRead;
}

std::string not_a_directory(const std::string& path) {
  std::error_code ec;
  const fs::file_status st = fs::status(native_path(path), ec);
  // Tested before `ec`, because a missing path can set the error code as well.
  if (st.type() == fs::file_type::not_found) return "does not exist";
  if (ec) return ec.message();
  return fs::is_directory(st) ? "" : "is not a directory";
}

int64_t file_size(const std::string& path) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(native_path(path), ec);
  return ec ? -1 : static_cast<int64_t>(size);
}

void unhide_file(const std::string& path) {
#ifdef _WIN32
  SetFileAttributesW(native_path(path).c_str(), FILE_ATTRIBUTE_NORMAL);
#else
  (void)path;
#endif
}

bool name_exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(native_path(path), ec));
}

int create_private_file(const std::string& path_prefix, std::string* path_out) {
#ifdef _WIN32
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device seed;
  std::mt19937 pick(seed());
  // _O_EXCL makes the open fail on a taken name, so only EEXIST is worth another set of letters;
  // any other error ends the search at once.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = path_prefix;
    // The array's size counts its terminating null, so one is taken off: indexes run from 0 to 61.
    for (int i = 0; i < 6; ++i) name += kLetters[pick() % (sizeof kLetters - 1)];
    const int fd = _wopen(native_path(name).c_str(), _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_NOINHERIT,
                          _S_IREAD | _S_IWRITE);
    if (fd >= 0) {
      *path_out = name;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
#else
  std::string name = path_prefix + "XXXXXX";
  // mkostemp overwrites the six X's in place, so `name` holds the real name afterwards.
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) *path_out = name;
  return fd;
#endif
}

bool replace_file(const std::string& from, const std::string& to) {
#ifdef _WIN32
  if (MoveFileExW(native_path(from).c_str(), native_path(to).c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  // MoveFileExW reports through GetLastError, so a value for errno is chosen here.
  errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
  return false;
#else
  return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

bool remove_file(const std::string& path) {
  std::error_code ec;
  // Also false when there was nothing to remove; the reason is dropped with `ec`.
  return fs::remove(native_path(path), ec);
}

bool make_parent_directories(const std::string& path, std::string* error) {
  fs::path dir;
  const fs::path parent = native_path(path).parent_path();
  for (const fs::path& part : parent) {
    dir /= part;
    // Root parts are joined but not created: "/a/b/f" passes over "/", then makes "/a" and "/a/b".
    if (part == dir.root_name() || part == dir.root_directory() || dir == dir.root_path()) continue;
    std::error_code ec;
    // False without an error when the directory already exists, so existing ones keep their
    // permissions.
    if (fs::create_directory(dir, ec)) {
      // New ones are private.
      fs::permissions(dir, fs::perms::owner_all, ec);
    } else if (ec) {
      *error = "cannot create " + utf8_path(dir) + ": " + ec.message();
      return false;
    }
  }
  return true;
}

bool write_fully(int fd, const void* bytes, size_t count, int64_t at) {
  const char* p = static_cast<const char*>(bytes);
#ifdef _WIN32
  if (at >= 0 && _lseeki64(fd, at, SEEK_SET) < 0) return false;
  while (count > 0) {
    // _write returns an int, so a chunk must stay within its range.
    const unsigned chunk = count > (1u << 30) ? (1u << 30) : static_cast<unsigned>(count);
    const int n = _write(fd, p, chunk);
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    p += n;
    count -= static_cast<size_t>(n);
  }
  // The seek above moved the file position; leaving it at the end makes a following write without
  // an offset append.
  if (at >= 0) _lseeki64(fd, 0, SEEK_END);
#else
  while (count > 0) {
    const ssize_t n = at >= 0 ? pwrite(fd, p, count, at) : write(fd, p, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Writing zero bytes sets no errno, and without this the caller would report a stale one.
      if (n == 0) errno = EIO;
      return false;
    }
    p += n;
    count -= static_cast<size_t>(n);
    // pwrite does not move the file position, so the offset advances by hand: if 4 of 10 bytes go
    // out at 100, the other 6 go to 104.
    if (at >= 0) at += n;
  }
#endif
  return true;
}

bool sync_and_close(int fd) {
#ifdef _WIN32
  const bool synced = _commit(fd) == 0;
  const int saved = errno;
  const bool closed = _close(fd) == 0;
#else
  const bool synced = fsync(fd) == 0;
  const int saved = errno;
  const bool closed = close(fd) == 0;
#endif
  // When the sync failed its reason wins over whatever closing left in errno; the descriptor is
  // closed either way.
  if (!synced) errno = saved;
  return synced && closed;
}

bool local_time(std::time_t when, std::tm* out) {
#ifdef _WIN32
  return localtime_s(out, &when) == 0;
#else
  return localtime_r(&when, out) != nullptr;
#endif
}

bool stderr_is_terminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(STDERR_FILENO) == 1;
#endif
}

std::string program_directory() {
#ifdef _WIN32
  std::wstring exe(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
  // A result as large as the buffer means the path was cut short, so it counts as unknown.
  if (n == 0 || n >= exe.size()) return "";
  exe.resize(n);
  return utf8_path(fs::path(exe).parent_path());
#else
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "";
  // readlink does not terminate the string, which is why it was given one byte less than the
  // buffer.
  exe[n] = '\0';
  const std::string path(exe);
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
#endif
}

#ifdef _WIN32
namespace {
std::string known_folder(REFKNOWNFOLDERID id) {
  PWSTR wide = nullptr;
  std::string path;
  if (SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &wide) == S_OK) path = utf8_path(fs::path(wide));
  // The buffer is the caller's to free even when the call failed; freeing null does nothing.
  CoTaskMemFree(wide);
  return path;
}
}  // namespace
#endif

std::string user_config_dir() {
#ifdef _WIN32
  const std::string appdata = known_folder(FOLDERID_RoamingAppData);
  return appdata.empty() ? "" : appdata + "\\moonlark";
#else
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // XDG base directories must be absolute; a relative one is ignored.
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/moonlark";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.config/moonlark";
  return "";
#endif
}

std::string system_pictures_dir() {
#ifdef _WIN32
  return known_folder(FOLDERID_Pictures);
#else
  return "";
#endif
}
