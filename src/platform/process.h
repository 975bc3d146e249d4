// The process at the program's edge: its arguments, its console, the
// signals that end it and the CPU time it used, alike on POSIX and Windows.
#pragma once

#include <string>
#include <vector>

// The command line as UTF-8 strings (on Windows read as wide characters, so
// names in any script come through; elsewhere argv as it is).
std::vector<std::string> utf8_arguments(int argc, char** argv);

// On Windows the program has no console of its own (a double-click opens no
// window); started from a console, it writes there. Standard streams that are
// redirected to files or pipes stay as they are. Nothing elsewhere.
void attach_parent_console();

// While it lives, SIGINT and SIGTERM go to `handler`, and so does SIGHUP (a
// closed terminal) unless it was ignored from the start (nohup); SIGPIPE is
// ignored, so a write to a closed pipe fails with EPIPE instead of ending the
// program. On Windows: Ctrl+C and Ctrl+Break. The previous handlers come back
// after.
class SignalWatch {
 public:
  explicit SignalWatch(void (*handler)(int));
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

 private:
  struct Saved;
  Saved* saved_;
};

// The signal's name as the system says it ("Interrupt", "Terminated").
std::string signal_name(int sig);

// User and system CPU time of the whole process so far, in seconds.
double process_cpu_seconds();
