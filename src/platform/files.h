// The file system at the program's edge. Paths are UTF-8 strings everywhere
// in the program; on Windows they become wide-character paths here, and the
// few calls that differ between POSIX and Windows (exclusive temporary files,
// replacing a file by rename, positioned writes, the per-user folders) are
// made the same.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

// The path for std::filesystem and the standard streams.
std::filesystem::path native_path(const std::string& utf8);
// A path from std::filesystem back to UTF-8.
std::string utf8_path(const std::filesystem::path& path);

// Where the last directory separator in `path` is ('/', on Windows also
// '\\'), or npos.
size_t last_separator(const std::string& path);

// Opens for reading without waiting (a FIFO never blocks the open). A
// descriptor, or -1 with errno.
int open_for_reading(const std::string& path);
// How a small file of settings was read by read_small_file.
enum class SmallFile { kRead, kMissing, kNotRegular, kTooLarge, kFailed };
// Reads a small file the user may have left anything under: only a regular
// file is read (a FIFO is not waited on, a device not drained), and only up
// to `limit` bytes (a larger one is kTooLarge, after reading limit + 1 bytes
// at most). kMissing and kFailed leave the reason in errno.
SmallFile read_small_file(const std::string& path, size_t limit, std::string* text);
// "" when `path` is a directory we can look in, else what it is instead
// ("does not exist", "is not a directory", the system's reason).
std::string not_a_directory(const std::string& path);
// True if anything is under the name, a link that leads nowhere included.
bool name_exists(const std::string& path);
// The size in bytes of the file at `path`, or -1 when it cannot be read.
int64_t file_size(const std::string& path);
// Creates the file `path_prefix` + six random characters, exclusively,
// readable and writable by the user only, not inherited by child processes.
// Returns its descriptor and sets `*path_out`, or -1 with errno.
int create_private_file(const std::string& path_prefix, std::string* path_out);
// Renames `from` over `to`, replacing `to` if it exists. False with errno.
bool replace_file(const std::string& from, const std::string& to);
bool remove_file(const std::string& path);
// Lets another program open the file to replace what it holds: on Windows a
// hidden file (as our temporaries are) cannot be opened that way
// (CREATE_ALWAYS, the C runtime's O_TRUNC), so it is made visible; nothing
// elsewhere.
void unhide_file(const std::string& path);
// Makes the directories above `path` that are missing, private to the user.
bool make_parent_directories(const std::string& path, std::string* error);
// Writes all of `bytes` at offset `at` (or at the current position when
// `at` is negative). False with errno.
bool write_fully(int fd, const void* bytes, size_t count, int64_t at);
// Flushes the file to the disk and closes it. False with errno.
bool sync_and_close(int fd);
// localtime_r.
bool local_time(std::time_t when, std::tm* out);
bool stderr_is_terminal();

// The directory the running program's file is in; empty when unknown.
std::string program_directory();

// Where the user's settings live: $XDG_CONFIG_HOME/moonlark (or
// ~/.config/moonlark), on Windows %APPDATA%\moonlark. Empty when unknown.
std::string user_config_dir();
// The system's own folder for the user's pictures where it has one (on
// Windows the Pictures known folder); empty where the user's folders are
// named by the XDG user-dirs file instead (app/screenshot_folder.h).
std::string system_pictures_dir();
