/*
 * Hands seeks, pauses and repaints from the main thread to the demo thread under one mutex, and
 * times how long a seek takes to reach the screen. A seek is kept twice: take_seek empties target_
 * when the demo thread starts on it, while awaited_ stays until frame_presented sees that frame.
 * Calls that can end wait_while_holding change the state under the lock and notify after releasing
 * it, so the woken thread need not wait for the mutex.
 */
#include "platform/live/live_viewer.h"

#include <utility>

void LiveViewer::request_seek(int64_t frame, bool step) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    target_ = frame;
    // The figure runs from the first key of a burst to the frame on screen.
    if (awaited_ < 0) asked_at_ = Clock::now();
    awaited_ = frame;
    awaited_step_ = step;
  }
  cv_.notify_all();
}

void LiveViewer::set_paused(bool paused) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Pausing while already paused is not counted again.
    if (paused && !paused_) ++figures_.pauses;
    paused_ = paused;
  }
  cv_.notify_all();
}

bool LiveViewer::paused() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return paused_;
}

void LiveViewer::set_dragging(bool dragging) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    dragging_ = dragging;
  }
  cv_.notify_all();
}

void LiveViewer::set_show_frames(int64_t frames) {
  std::lock_guard<std::mutex> lock(mutex_);
  show_frames_ = frames;
}

bool LiveViewer::holding() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return holds_locked();
}

void LiveViewer::wake() { cv_.notify_all(); }

void LiveViewer::request_repaint() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    repaint_ = true;
  }
  cv_.notify_all();
}

bool LiveViewer::take_repaint() {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::exchange(repaint_, false);
}

int64_t LiveViewer::seek_base() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Lets quick relative seeks add up: at 500 with 600 still awaited, a further step of 100 starts
  // from 600, not 500.
  return awaited_ >= 0 ? awaited_ : position_;
}

void LiveViewer::frame_presented(int64_t position, Clock::time_point when) {
  std::lock_guard<std::mutex> lock(mutex_);
  // After seeks to 100 and then 200, showing 100 closes nothing, as 200 is awaited. A target_ not
  // yet taken means the frame on screen predates the seek, even if its number matches.
  if (awaited_ < 0 || position != awaited_ || target_ >= 0) return;
  double ms = std::chrono::duration<double, std::milli>(when - asked_at_).count();
  if (awaited_step_) {
    ++figures_.steps;
    figures_.total_step_ms += ms;
    if (ms > figures_.longest_step_ms) figures_.longest_step_ms = ms;
  } else {
    ++figures_.seeks;
    figures_.total_seek_ms += ms;
    if (ms > figures_.longest_seek_ms) figures_.longest_seek_ms = ms;
  }
  awaited_ = -1;
}

void LiveViewer::note_position(int64_t frame, int32_t ticks) {
  std::lock_guard<std::mutex> lock(mutex_);
  position_ = frame;
  ticks_at_position_ = ticks;
}

bool LiveViewer::take_seek(int64_t* frame) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (target_ < 0) return false;
  *frame = target_;
  target_ = -1;
  return true;
}

bool LiveViewer::seek_pending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return target_ >= 0;
}

int64_t LiveViewer::position() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return position_;
}

int32_t LiveViewer::ticks_at_position() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ticks_at_position_;
}

LiveViewer::Figures LiveViewer::figures() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return figures_;
}
