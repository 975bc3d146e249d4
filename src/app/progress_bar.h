// A one-line progress report on stderr while a recording renders: frames
// done of the total and, once the rate has settled, speed as a multiple of
// real time and the time left.
// A job done in steps one after the other (the Windows video: the sound,
// then the pictures) names each step in front of its bar; the line is then
// no wider than an unnamed one, so it still fits an 80-column console.
// Silent when stderr is not a terminal, so logs and pipes stay clean.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

class ProgressBar {
 public:
  // `total` frames at `fps` frames per second of show, under `label` (up to
  // kLabelWidth characters; none: the bar alone); enabled only if stderr is
  // a terminal.
  ProgressBar(int64_t total, int fps, std::string label = "");
  // Redraws at most ten times a second.
  void update(int64_t done);
  // Clears the line, if it was drawn.
  void finish();

  // The text of the line, for a given state (no terminal codes).
  static std::string line(int64_t done, int64_t total, double seconds_elapsed, int fps,
                          const std::string& label = "");
  static constexpr int kLabelWidth = 8;
  // Speed and time left are shown once this much time has passed or a tenth
  // of the frames are done, whichever comes first.
  static constexpr double kSettleSeconds = 3;

 private:
  using Clock = std::chrono::steady_clock;
  bool enabled_;
  bool drawn_ = false;
  int64_t total_;
  int fps_;
  std::string label_;
  Clock::time_point start_;
  Clock::time_point last_draw_;
};
