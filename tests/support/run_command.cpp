/*
 * Runs a shell command through a popen pipe: the constructor starts it, finish() drains the output
 * and turns the wait status into an exit code, and the destructor closes a pipe never finished.
 */
#include "support/run_command.h"

#include <sys/wait.h>

StartedCommand::StartedCommand(const std::string& command) {
  // The redirection comes first, so it holds for every command of a list.
  pipe_ = popen(("exec 2>&1; " + command).c_str(), "r");
}

StartedCommand::~StartedCommand() {
  if (pipe_) pclose(pipe_);
}

CommandResult StartedCommand::finish() {
  CommandResult result;
  if (!pipe_) {
    result.out = "popen failed";
    return result;
  }
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe_)) > 0) result.out.append(buf, n);
  const int status = pclose(pipe_);
  // Keeps the destructor from closing the pipe again.
  pipe_ = nullptr;
  if (WIFSIGNALED(status)) result.code = 128 + WTERMSIG(status);
  else if (WIFEXITED(status)) result.code = WEXITSTATUS(status);
  return result;
}

CommandResult run_command(const std::string& command) { return StartedCommand(command).finish(); }
