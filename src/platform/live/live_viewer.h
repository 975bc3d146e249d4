// The viewer's side of the live window: pause, the seek the viewer asked
// for, the frame shown, and the seek figures for --stats. The main thread
// (events) asks; the demo thread takes the seek at its next frame and, while
// paused, waits inside its frame's completion, so the picture holds and no
// CPU is spent. driver/seek.h tells what the driver does with a seek.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "viewer/viewer_rules.h"

class LiveViewer {
 public:
  using Clock = std::chrono::steady_clock;

  // --- main thread
  void request_seek(int64_t frame, bool step);
  void set_paused(bool paused);
  bool paused() const;
  // The timeline is being dragged: a show that reaches its last frame stays
  // open on it until the drag ends (keeps_show_open).
  void set_dragging(bool dragging);
  void set_show_frames(int64_t frames);
  // Wakes a paused demo thread (the show is ending).
  void wake();
  // The held frame is to be published again (a view was chosen, changed or
  // resized while paused): the demo thread wakes, draws it and holds on.
  void request_repaint();
  // The frame relative seeks start from: the one asked for and not yet
  // shown, else the one shown.
  int64_t seek_base() const;
  // A frame reached the screen: closes the figure of the seek it ends.
  void frame_presented(int64_t position, Clock::time_point when);

  // --- demo thread
  void note_position(int64_t frame, int32_t ticks);
  bool take_seek(int64_t* frame);
  // True once for each request_repaint since the last call.
  bool take_repaint();
  bool seek_pending() const;
  // True while the frame shown is to stay: paused, or held open at the end
  // by a drag.
  bool holding() const;
  // Waits while holding, until resumed, released, a seek arrives or `stop`
  // is true (checked when woken). True if it waited.
  template <typename Stop>
  bool wait_while_holding(Stop stop) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!holds_locked() || target_ >= 0 || repaint_ || stop()) return false;
    cv_.wait(lock, [&] { return !holds_locked() || target_ >= 0 || repaint_ || stop(); });
    return true;
  }
  int64_t position() const;
  int32_t ticks_at_position() const;

  // --- figures
  struct Figures {
    int seeks = 0, steps = 0;
    double longest_seek_ms = 0, total_seek_ms = 0;
    double longest_step_ms = 0, total_step_ms = 0;
    int pauses = 0;
  };
  Figures figures() const;

 private:
  bool holds_locked() const { return paused_ || keeps_show_open(dragging_, position_, show_frames_); }

  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool paused_ = false;
  bool dragging_ = false;
  int64_t show_frames_ = 0;
  bool repaint_ = false;
  int64_t target_ = -1;        // asked for, not yet taken
  int64_t awaited_ = -1;       // taken or asked, not yet on screen
  bool awaited_step_ = false;
  Clock::time_point asked_at_;
  int64_t position_ = 0;
  int32_t ticks_at_position_ = 0;
  Figures figures_;
};
