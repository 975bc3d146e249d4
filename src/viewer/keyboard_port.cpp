/*
 * A bounded queue of scan codes in which waiting Escape presses survive overflow, so
 * escape_waiting holds until read or clear removes them.
 */
#include "viewer/keyboard_port.h"

#include <algorithm>

#include "platform/platform.h"  // kEscapeMake

void KeyboardPort::push(uint8_t code) {
  if (codes_.size() >= kCapacity) {
    auto oldest = std::find_if(codes_.begin(), codes_.end(), [](uint8_t c) { return c != kEscapeMake; });
    if (oldest == codes_.end()) return;  // all Escape presses: one more adds nothing
    codes_.erase(oldest);
  }
  codes_.push_back(code);
}

uint8_t KeyboardPort::read() {
  if (!codes_.empty()) {
    last_ = codes_.front();
    codes_.pop_front();
  }
  return last_;
}

bool KeyboardPort::escape_waiting() const {
  return std::find(codes_.begin(), codes_.end(), kEscapeMake) != codes_.end();
}

// Drops waiting codes, Escape presses included; reads return last until another code is pushed.
void KeyboardPort::clear(uint8_t last) {
  codes_.clear();
  last_ = last;
}
