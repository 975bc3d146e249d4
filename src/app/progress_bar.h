// A one-line progress report on stderr while a recording renders: frames
// done of the total, speed as a multiple of real time and the time left.
// Silent when stderr is not a terminal, so logs and pipes stay clean.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

class ProgressBar {
 public:
  // `total` frames at `fps` frames per second of show; enabled only if
  // stderr is a terminal.
  ProgressBar(int64_t total, int fps);
  // Redraws at most ten times a second.
  void update(int64_t done);
  // Clears the line, if it was drawn.
  void finish();

  // The text of the line, for a given state (no terminal codes).
  static std::string line(int64_t done, int64_t total, double seconds_elapsed, int fps);

 private:
  using Clock = std::chrono::steady_clock;
  bool enabled_;
  bool drawn_ = false;
  int64_t total_;
  int fps_;
  Clock::time_point start_;
  Clock::time_point last_draw_;
};
