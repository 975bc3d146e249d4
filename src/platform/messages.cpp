/*
 * Formats notes and details for stderr, with one process-wide level deciding which get through.
 */
#include "platform/messages.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

// Atomic because one thread may set it while others read it to print.
std::atomic<Verbosity> current{Verbosity::kNormal};

// One write per line, so lines from threads (a worker's note) never interleave.
void print(const char* format, va_list args) {
  char text[2048];
  // Text beyond 2047 characters is cut; the newline is added afterwards, so a cut line still ends.
  std::vsnprintf(text, sizeof text, format, args);
  std::string line = std::string("moonlark: ") + text + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace

void set_verbosity(Verbosity verbosity) { current = verbosity; }
Verbosity verbosity() { return current; }

void print_note(const char* format, ...) {
  if (current == Verbosity::kQuiet) return;
  va_list args;
  va_start(args, format);
  print(format, args);
  va_end(args);
}

void print_detail(const char* format, ...) {
  if (current != Verbosity::kVerbose) return;
  va_list args;
  va_start(args, format);
  print(format, args);
  va_end(args);
}
