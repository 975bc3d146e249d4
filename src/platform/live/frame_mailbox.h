// Hands complete frames from the demo thread to the presenting thread. The
// writer copies the frame and its palette in under a lock; the reader copies
// the newest out, so a presented frame is always one whole published frame.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

struct FrameImage {
  uint8_t pixels[64000];
  uint8_t dac[768];
};

// A "how it's made" view drawn from a frame while its scene's state was
// still that frame's: RGB, width * 3 bytes a row. Published beside its frame
// only while a view is chosen; empty (no name) otherwise.
struct ViewImage {
  std::string name;
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  bool empty() const { return name.empty(); }
  void clear() { name.clear(); }
};

// Where a published frame stands on the clock: the ticks fired when it was
// complete, in which run of the clock (-1 / 0: not known).
struct FrameClock {
  int64_t tick = -1;
  uint64_t run = 0;
};

class FrameMailbox {
 public:
  // `position`: the frame's place in the show (-1: not known).
  // `view`, when given, is swapped in (its buffer comes back holding an
  // older picture, to be drawn over): a view costs no copy under the lock.
  void publish(const uint8_t* pixels, const uint8_t* dac, int64_t position = -1, FrameClock clock = {},
               ViewImage* view = nullptr) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (view) std::swap(view_, *view);
      else view_.clear();
      clock_ = clock;
      std::memcpy(latest_.pixels, pixels, sizeof latest_.pixels);
      std::memcpy(latest_.dac, dac, sizeof latest_.dac);
      position_ = position;
      ++sequence_;
    }
    published_.notify_all();
  }
  // Waits at most `limit` for a frame drawn at `tick` or later in `run` (or
  // in another run); true when the newest is one. The presenter waits so
  // for the frame of a tick that has fired but is still being drawn, rather
  // than showing the tick before it again.
  bool wait_for_tick(int64_t tick, uint64_t run, std::chrono::microseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    return published_.wait_for(lock, limit, [&] { return clock_.run != run || clock_.tick >= tick; });
  }
  // Copies the newest frame if it is newer than `*seen`; returns whether it did.
  // `view` receives the frame's view (swapped out; empty when it has none).
  bool take_if_newer(FrameImage* out, uint64_t* seen, int64_t* position = nullptr, FrameClock* clock = nullptr,
                     ViewImage* view = nullptr) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (sequence_ == *seen) return false;
    *out = latest_;
    if (view) {
      std::swap(view_, *view);
      view_.clear();
    }
    *seen = sequence_;
    if (position) *position = position_;
    if (clock) *clock = clock_;
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable published_;
  FrameImage latest_{};
  uint64_t sequence_ = 0;
  int64_t position_ = -1;
  FrameClock clock_;
  ViewImage view_;
};
