// An ffmpeg child process fed the picture through a pipe on its standard
// input. It is started from an argument vector (posix_spawnp; on Windows
// CreateProcessW with the vector quoted into one command line as Windows
// programs split it back, windows/ffmpeg_process_windows.cpp), never through
// a shell, so no file name can change what runs. What it prints goes to a
// thread that keeps the end of it for the failure message.
//
// Only one stream goes through a pipe: ffmpeg opens and probes its inputs one
// after the other, so a second pipe can leave it waiting on one while the
// producer is blocked on the other. The sound is a finished file by the time
// ffmpeg starts.
#pragma once

#ifndef _WIN32
#include <sys/types.h>
#endif

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

// True if `program` is an executable file in one of PATH's directories (on
// Windows also beside moonlark.exe, and with the .exe PATHEXT adds).
bool program_on_path(const std::string& program);
// What to do when ffmpeg cannot be found.
std::string ffmpeg_missing_message();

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
  // Ends ffmpeg (SIGTERM to its own pid; on Windows TerminateProcess on its
  // own handle) and waits for it.
  void abort();

 private:
  void stderr_loop();
  void close_picture();
  void join_stderr();
  std::string exit_description(int status) const;
  // Adds to the end of ffmpeg's messages that is kept.
  void keep_stderr(const char* bytes, size_t count);
  // Why ffmpeg failed: it stopped reading (it exited with 0 before the
  // pictures were all written) or `exit_text`, with the end of its messages.
  std::string failure_message(bool exited_zero, const std::string& exit_text) const;

#ifdef _WIN32
  // A stop does not interrupt a WriteFile that waits on the pipe: this
  // thread ends an ffmpeg that holds up a stop by not reading.
  void watch_stop();
  void* process_ = nullptr;  // HANDLE
  void* picture_pipe_ = nullptr;
  void* stderr_pipe_ = nullptr;
  std::thread stop_watch_;
  std::atomic<bool> writing_{false};
  std::atomic<bool> picture_closed_{false};
#else
  pid_t pid_ = -1;
  int picture_fd_ = -1;
  int stderr_fd_ = -1;
#endif
  bool picture_failed_ = false;

  std::atomic<bool> abandon_stderr_{false};
  std::thread stderr_thread_;
  std::string stderr_tail_;
};
