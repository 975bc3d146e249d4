// What FfmpegProcess keeps of ffmpeg's messages and how it reports a
// failure with them, alike on every system.
#include "app/record/ffmpeg_process.h"

namespace {
// Keeps this much of ffmpeg's messages for the failure report.
constexpr size_t kStderrTailBytes = 4096;
}  // namespace

void FfmpegProcess::keep_stderr(const char* bytes, size_t count) {
  stderr_tail_.append(bytes, count);
  if (stderr_tail_.size() > kStderrTailBytes) stderr_tail_.erase(0, stderr_tail_.size() - kStderrTailBytes);
}

std::string FfmpegProcess::failure_message(bool exited_zero, const std::string& exit_text) const {
  std::string error = exited_zero ? "ffmpeg stopped reading its input" : exit_text;
  std::string tail = stderr_tail_;
  while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r')) tail.pop_back();
  if (!tail.empty()) error += ":\n" + tail;
  return error;
}
