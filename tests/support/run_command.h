// Running the program (or a tool) from a test: one way to start a command,
// read everything it prints and turn its status into an exit code.
#pragma once

#include <cstdio>
#include <string>

struct CommandResult {
  // The exit code; 128 + the signal's number if a signal ended it (as the
  // shell reports it); -1 if the command could not be started.
  int code = -1;
  std::string out;  // stdout and stderr together, in the order written
};

// A command started through /bin/sh (so it may set variables, limits or a
// time limit first), with its stderr joined to its stdout. finish() reads all
// it writes and waits for it; several may be started before any is finished.
class StartedCommand {
 public:
  explicit StartedCommand(const std::string& command);
  ~StartedCommand();
  StartedCommand(const StartedCommand&) = delete;
  StartedCommand& operator=(const StartedCommand&) = delete;
  bool started() const { return pipe_ != nullptr; }
  CommandResult finish();

 private:
  FILE* pipe_ = nullptr;
};

// Starts the command and finishes it.
CommandResult run_command(const std::string& command);
