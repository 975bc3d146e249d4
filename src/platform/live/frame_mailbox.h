// Hands complete frames from the demo thread to the presenting thread. The
// writer copies the frame and its palette in under a lock; the reader copies
// the newest out, so a presented frame is always one whole published frame.
#pragma once

#include <cstdint>
#include <cstring>
#include <mutex>

struct FrameImage {
  uint8_t pixels[64000];
  uint8_t dac[768];
};

class FrameMailbox {
 public:
  void publish(const uint8_t* pixels, const uint8_t* dac) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::memcpy(latest_.pixels, pixels, sizeof latest_.pixels);
    std::memcpy(latest_.dac, dac, sizeof latest_.dac);
    ++sequence_;
  }
  // Copies the newest frame if it is newer than `*seen`; returns whether it did.
  bool take_if_newer(FrameImage* out, uint64_t* seen) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (sequence_ == *seen) return false;
    *out = latest_;
    *seen = sequence_;
    return true;
  }
  uint64_t sequence() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sequence_;
  }

 private:
  std::mutex mutex_;
  FrameImage latest_{};
  uint64_t sequence_ = 0;
};
