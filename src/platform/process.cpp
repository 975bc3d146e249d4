/*
 * Wraps what differs between Windows and POSIX around a running process: arguments, console
 * output, signal handlers and CPU time. SignalWatch keeps the handlers it displaces in a
 * heap-allocated Saved, whose layout depends on the platform, and its destructor puts them back.
 * Watches that overlap must therefore end in reverse order of creation, or an older handler comes
 * back too early.
 */
#include "platform/process.h"

#include <csignal>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
// windows.h first: shellapi.h needs its types.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include "platform/files.h"
#else
#include <sys/resource.h>
#endif

std::vector<std::string> utf8_arguments(int argc, char** argv) {
#ifdef _WIN32
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  // If Windows cannot split the command line, control falls through to the plain argv below.
  if (wide) {
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i) args.push_back(utf8_path(std::filesystem::path(wide[i])));
    // CommandLineToArgvW returns the pointers and strings as one block, so a single LocalFree
    // releases everything.
    LocalFree(wide);
    return args;
  }
#endif
  return std::vector<std::string>(argv, argv + argc);
}

void attach_parent_console() {
#ifdef _WIN32
  // A stream with no handle (not redirected) goes to the parent's console.
  const bool out_free = GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_UNKNOWN;
  const bool err_free = GetFileType(GetStdHandle(STD_ERROR_HANDLE)) == FILE_TYPE_UNKNOWN;
  if (!out_free && !err_free) return;
  // Fails when the parent has no console, as after a double-click; the streams then stay as they
  // were.
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  SetConsoleOutputCP(CP_UTF8);
  // The progress line redraws itself with an escape sequence, which a
  // console only follows with virtual-terminal processing on.
  HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
  // GetConsoleMode needs read access, hence GENERIC_READ on an output handle. The current mode is
  // fetched so that the new flag is added to it and the other flags survive.
  DWORD mode = 0;
  if (console != INVALID_HANDLE_VALUE && GetConsoleMode(console, &mode))
    SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  if (console != INVALID_HANDLE_VALUE) CloseHandle(console);
  if (out_free && std::freopen("CONOUT$", "w", stdout)) std::setvbuf(stdout, nullptr, _IOLBF, 4096);
  // Unbuffered, so an error message shows even if the program ends abruptly.
  if (err_free && std::freopen("CONOUT$", "w", stderr)) std::setvbuf(stderr, nullptr, _IONBF, 0);
#endif
}

std::string signal_name(int sig) {
#ifdef _WIN32
  if (sig == SIGINT) return "Ctrl+C";
  if (sig == SIGBREAK) return "Ctrl+Break";
  if (sig == SIGTERM) return "Terminated";
  return "signal " + std::to_string(sig);
#else
  return strsignal(sig);
#endif
}

#ifdef _WIN32
struct SignalWatch::Saved {
  void (*old_int)(int);
  void (*old_break)(int);
};

SignalWatch::SignalWatch(void (*handler)(int)) : saved_(new Saved) {
  saved_->old_int = std::signal(SIGINT, handler);
  saved_->old_break = std::signal(SIGBREAK, handler);
}

SignalWatch::~SignalWatch() {
  std::signal(SIGINT, saved_->old_int);
  std::signal(SIGBREAK, saved_->old_break);
  delete saved_;
}

double process_cpu_seconds() {
  FILETIME created, ended, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user)) return 0;
  // FILETIME counts 100-nanosecond units in two 32-bit halves: low 25000000 with high 0 gives 2.5
  // seconds.
  auto seconds = [](const FILETIME& t) {
    return ((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
  };
  return seconds(kernel) + seconds(user);
}
#else
struct SignalWatch::Saved {
  struct sigaction old_int {}, old_term {}, old_hup {}, old_pipe {};
};

SignalWatch::SignalWatch(void (*handler)(int)) : saved_(new Saved) {
  // Zeroed flags leave SA_RESTART off: a blocking call such as read can return EINTR once the
  // handler has run, and callers must expect that.
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &saved_->old_int);
  sigaction(SIGTERM, &action, &saved_->old_term);
  // A null new action only queries. The old handler is stored either way, so the destructor can
  // restore SIGHUP without knowing whether it was replaced.
  sigaction(SIGHUP, nullptr, &saved_->old_hup);
  if (saved_->old_hup.sa_handler != SIG_IGN) sigaction(SIGHUP, &action, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &saved_->old_pipe);
}

SignalWatch::~SignalWatch() {
  sigaction(SIGINT, &saved_->old_int, nullptr);
  sigaction(SIGTERM, &saved_->old_term, nullptr);
  sigaction(SIGHUP, &saved_->old_hup, nullptr);
  sigaction(SIGPIPE, &saved_->old_pipe, nullptr);
  delete saved_;
}

double process_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Whole seconds and microseconds are summed apart: 1.7 s user and 0.6 s system give 1 + 1300000
  // / 1e6 = 2.3.
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
#endif
