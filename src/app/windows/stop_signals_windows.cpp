// The signals that stop an offline run, on Windows: Ctrl+C (SIGINT) and
// Ctrl+Break (SIGBREAK) in the console, and SIGTERM as the C library raises
// it. The run stops at the next frame and exits with 128 + the signal, as
// stop_signals.cpp does elsewhere.
#include "app/stop_signals.h"

#include <atomic>
#include <csignal>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGBREAK};
constexpr int kCount = sizeof kSignals / sizeof kSignals[0];

std::atomic<int> g_signal{0};
void on_signal(int sig) {
  int none = 0;
  g_signal.compare_exchange_strong(none, sig);  // the first one counts
  std::signal(sig, on_signal);                  // the C library resets it
}

}  // namespace

struct StopSignalGuard::Saved {
  void (*old[kCount])(int);
};

StopSignalGuard::StopSignalGuard() : saved_(new Saved) {
  g_signal.store(0);
  for (int i = 0; i < kCount; ++i) saved_->old[i] = std::signal(kSignals[i], on_signal);
}

StopSignalGuard::~StopSignalGuard() {
  for (int i = 0; i < kCount; ++i) std::signal(kSignals[i], saved_->old[i]);
  delete saved_;
}

bool stop_requested() { return g_signal.load() != 0; }
int stop_signal() { return g_signal.load(); }

// No worker processes on Windows (video is not recorded there).
bool end_with_parent(int) { return true; }
