#include "app/record/ffmpeg_process.h"

#include "app/stop_signals.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/messages.h"

extern char** environ;

namespace {

// The command as a shell would take it back: each word in single quotes
// unless it is plain.
std::string shell_words(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& w : words) {
    if (!line.empty()) line += ' ';
    const bool plain = !w.empty() && w.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                         "0123456789-_+=:,./@%") == std::string::npos;
    if (plain) {
      line += w;
      continue;
    }
    line += '\'';
    for (char c : w) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
    line += '\'';
  }
  return line;
}

// A pipe whose ends sit above the standard descriptors and close on exec, so
// the child gets only the ends it is handed explicitly.
bool make_pipe(int* read_end, int* write_end) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  *read_end = fcntl(fds[0], F_DUPFD_CLOEXEC, 10);
  *write_end = fcntl(fds[1], F_DUPFD_CLOEXEC, 10);
  close(fds[0]);
  close(fds[1]);
  return *read_end >= 0 && *write_end >= 0;
}

bool write_all(int fd, const uint8_t* p, size_t count) {
  while (count > 0) {
    ssize_t n = write(fd, p, count);
    // A stop signal ends the wait for an ffmpeg that does not read.
    if (n < 0 && errno == EINTR && !stop_requested()) continue;
    if (n <= 0) return false;
    p += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

void close_fd(int* fd) {
  if (*fd >= 0) close(*fd);
  *fd = -1;
}

}  // namespace

std::string ffmpeg_missing_message() {
  return "ffmpeg was not found on PATH; install it (Debian: apt install ffmpeg), or write a .wav file, which "
         "needs no ffmpeg";
}

bool program_on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string dirs = path;
  size_t begin = 0;
  while (begin <= dirs.size()) {
    size_t end = dirs.find(':', begin);
    if (end == std::string::npos) end = dirs.size();
    // An empty entry means the current directory, as for the shell.
    std::string dir = end > begin ? dirs.substr(begin, end - begin) : ".";
    std::string candidate = dir + "/" + program;
    struct stat st {};
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return true;
    begin = end + 1;
  }
  return false;
}

FfmpegProcess::~FfmpegProcess() {
  if (pid_ > 0) abort();
  join_stderr();
}

bool FfmpegProcess::start(const std::string& program, const std::vector<std::string>& args,
                          std::string* error, const std::string& directory) {
  // A reader that has gone must show up as EPIPE from write, not kill us.
  std::signal(SIGPIPE, SIG_IGN);
  int picture_read = -1, stderr_write = -1;
  if (!make_pipe(&picture_read, &picture_fd_) || !make_pipe(&stderr_fd_, &stderr_write)) {
    *error = std::string("cannot create pipes: ") + std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, picture_read, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, stderr_write, 2);
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());

  std::vector<std::string> argv_strings;
  argv_strings.push_back(program);
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  if (verbosity() == Verbosity::kVerbose) print_detail("running %s", shell_words(argv_strings).c_str());

  int rc = posix_spawnp(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(picture_read);
  close(stderr_write);
  if (rc != 0) {
    pid_ = -1;
    close_fd(&picture_fd_);
    close_fd(&stderr_fd_);
    if (rc == ENOENT)
      *error = ffmpeg_missing_message();
    else
      *error = "cannot start " + program + ": " + std::strerror(rc);
    return false;
  }
  stderr_thread_ = std::thread([this] { stderr_loop(); });
  return true;
}

bool FfmpegProcess::write_picture(const uint8_t* bytes, size_t count) {
  if (picture_failed_ || picture_fd_ < 0) return false;
  if (!write_all(picture_fd_, bytes, count)) picture_failed_ = true;
  return !picture_failed_;
}

void FfmpegProcess::stderr_loop() {
  char buffer[4096];
  for (;;) {
    // Polled, so an abandoned ffmpeg whose own children keep the pipe open
    // does not keep this thread (and the abort that joins it) waiting.
    pollfd p{stderr_fd_, POLLIN, 0};
    if (poll(&p, 1, 100) == 0) {
      if (abandon_stderr_.load()) break;
      continue;
    }
    ssize_t n = read(stderr_fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    keep_stderr(buffer, static_cast<size_t>(n));
  }
  close_fd(&stderr_fd_);
}

void FfmpegProcess::close_picture() { close_fd(&picture_fd_); }

void FfmpegProcess::join_stderr() {
  if (stderr_thread_.joinable()) stderr_thread_.join();
}

std::string FfmpegProcess::exit_description(int status) const {
  if (WIFEXITED(status)) return "ffmpeg exited with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("ffmpeg was ended by signal ") + strsignal(WTERMSIG(status));
  return "ffmpeg ended abnormally";
}

bool FfmpegProcess::finish(std::string* error) {
  close_picture();
  // At the end of its input ffmpeg finishes the file and exits; its stderr
  // closes with it.
  int status = 0;
  while (pid_ > 0 && waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    if (stop_requested()) {
      abort();  // an ffmpeg that hangs does not hold up a stop
      *error = "stopped";
      return false;
    }
  }
  pid_ = -1;
  join_stderr();
  bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && !picture_failed_;
  if (!ok) *error = failure_message(WIFEXITED(status) && WEXITSTATUS(status) == 0, exit_description(status));
  return ok;
}

void FfmpegProcess::abort() {
  close_picture();
  if (pid_ > 0) {
    // Asked to end, ffmpeg ends within a few milliseconds; one that does not
    // within half a second is killed. Only the process started here is
    // signalled, by its own pid.
    kill(pid_, SIGTERM);
    int status;
    for (int waited = 0; waitpid(pid_, &status, WNOHANG) == 0; ++waited) {
      if (waited == 50) kill(pid_, SIGKILL);
      usleep(10000);
    }
    pid_ = -1;
  }
  abandon_stderr_.store(true);
  join_stderr();
}
