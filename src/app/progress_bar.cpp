#include "app/progress_bar.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/files.h"
#include "platform/messages.h"

namespace {
constexpr int kBarWidth = 30;

std::string clock_text(double seconds) {
  // Rounds to the nearest second: 89.6 gives 1:30. Minutes are not carried into hours, so 3600
  // gives 60:00.
  long s = static_cast<long>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}
}  // namespace

ProgressBar::ProgressBar(int64_t total, int fps, std::string label)
    : enabled_(stderr_is_terminal() && verbosity() != Verbosity::kQuiet), total_(std::max<int64_t>(total, 1)), fps_(fps),
      label_(std::move(label)), start_(Clock::now()), last_draw_() {}

std::string ProgressBar::line(int64_t done, int64_t total, double elapsed, int fps, const std::string& label) {
  total = std::max<int64_t>(total, 1);
  done = std::clamp<int64_t>(done, 0, total);
  // The label takes its room from the bar.
  const int width = label.empty() ? kBarWidth : kBarWidth - kLabelWidth - 1;
  int filled = static_cast<int>(done * width / total);
  std::string bar = std::string(filled, '#') + std::string(width - filled, '.');
  char name[kLabelWidth + 8] = "";
  if (!label.empty()) std::snprintf(name, sizeof name, "%-*.*s ", kLabelWidth, kLabelWidth, label.c_str());
  char text[160];
  // The first frames carry the start-up (precalculations, the encoders
  // starting), so a rate taken from them is wild: the estimate waits for a
  // few seconds' work or a tenth of the frames.
  if (elapsed > 0 && done > 0 && (elapsed >= kSettleSeconds || done * 10 >= total)) {
    double speed = static_cast<double>(done) / fps / elapsed;
    double left = elapsed * static_cast<double>(total - done) / static_cast<double>(done);
    std::snprintf(text, sizeof text, "%s[%s] %lld/%lld frames  %.1fx real time  %s left", name, bar.c_str(),
                  static_cast<long long>(done), static_cast<long long>(total), speed,
                  clock_text(left).c_str());
  } else {
    std::snprintf(text, sizeof text, "%s[%s] %lld/%lld frames", name, bar.c_str(),
                  static_cast<long long>(done), static_cast<long long>(total));
  }
  return text;
}

void ProgressBar::update(int64_t done) {
  if (!enabled_) return;
  Clock::time_point now = Clock::now();
  // The last frame skips the time limit, so the bar can reach its full count.
  if (now - last_draw_ < std::chrono::milliseconds(100) && done < total_) return;
  last_draw_ = now;
  drawn_ = true;
  double elapsed = std::chrono::duration<double>(now - start_).count();
  // \r and erase-to-end-of-line: the line is redrawn in place.
  std::fprintf(stderr, "\r%s\033[K", line(done, total_, elapsed, fps_, label_).c_str());
  std::fflush(stderr);
}

void ProgressBar::finish() {
  if (!drawn_) return;
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
}
