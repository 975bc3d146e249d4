// An ffmpeg child process fed the picture through a pipe on its standard
// input. It is started from an argument vector (posix_spawnp), never through
// a shell, so no file name can change what runs. What it prints goes to a
// thread that keeps the end of it for the failure message.
//
// Only one stream goes through a pipe: ffmpeg opens and probes its inputs one
// after the other, so a second pipe can leave it waiting on one while the
// producer is blocked on the other. The sound is a finished file by the time
// ffmpeg starts.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

// True if `program` is an executable file in one of PATH's directories.
bool program_on_path(const std::string& program);

class FfmpegProcess {
 public:
  FfmpegProcess() = default;
  ~FfmpegProcess();
  FfmpegProcess(const FfmpegProcess&) = delete;
  FfmpegProcess& operator=(const FfmpegProcess&) = delete;

  // Starts `program` (looked up on PATH) with the arguments. False with a
  // reason if it cannot be started (not installed, not on PATH).
  // With `directory`, it runs there.
  bool start(const std::string& program, const std::vector<std::string>& args, std::string* error,
             const std::string& directory = "");
  // Blocks until the picture bytes are in the pipe. False once ffmpeg has gone.
  bool write_picture(const uint8_t* bytes, size_t count);
  // Closes the pipe and waits for ffmpeg. True if everything was written
  // and ffmpeg exited with status 0; otherwise `error` says why, with the end
  // of what ffmpeg printed.
  bool finish(std::string* error);
  // Ends ffmpeg (SIGTERM to its own pid) and waits for it.
  void abort();
  pid_t pid() const { return pid_; }

 private:
  void stderr_loop();
  void close_picture();
  void join_stderr();
  std::string exit_description(int status) const;

  pid_t pid_ = -1;
  int picture_fd_ = -1;
  int stderr_fd_ = -1;
  bool picture_failed_ = false;

  std::atomic<bool> abandon_stderr_{false};
  std::thread stderr_thread_;
  std::string stderr_tail_;
};
