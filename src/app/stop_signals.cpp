#include "app/stop_signals.h"

#include <atomic>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kCount = sizeof kSignals / sizeof kSignals[0];

std::atomic<int> g_signal{0};
void on_signal(int sig) {
  int none = 0;
  g_signal.compare_exchange_strong(none, sig);  // the first one counts
}

}  // namespace

struct StopSignalGuard::Saved {
  struct sigaction old[kCount];
  struct sigaction old_pipe;
};

StopSignalGuard::StopSignalGuard() : saved_(new Saved) {
  g_signal.store(0);
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a blocking write or wait returns EINTR and the loop
  // around it looks at the flag. A signal ignored when the program started
  // stays ignored: under nohup a closed terminal does not stop the run.
  for (int i = 0; i < kCount; ++i) {
    sigaction(kSignals[i], nullptr, &saved_->old[i]);
    if (saved_->old[i].sa_handler != SIG_IGN) sigaction(kSignals[i], &action, nullptr);
  }
  // A reader that has gone (ffmpeg, or whoever reads the messages) shows up
  // as EPIPE from write, not as the end of the run.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &saved_->old_pipe);
}

StopSignalGuard::~StopSignalGuard() {
  for (int i = 0; i < kCount; ++i) sigaction(kSignals[i], &saved_->old[i], nullptr);
  sigaction(SIGPIPE, &saved_->old_pipe, nullptr);
  delete saved_;
}

bool stop_requested() { return g_signal.load() != 0; }
int stop_signal() { return g_signal.load(); }

bool end_with_parent(int parent_pid) {
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  return getppid() == parent_pid;
}
