// The keyboard port as the show reads it (once a frame, in check_escape): the
// scan codes in the order they came, one per read, so a key pressed and
// released between two reads still counts. Once the codes run out the port
// keeps the last one, as the keyboard controller does. Not thread-safe: a
// backend whose events come in on another thread guards it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

class KeyboardPort {
 public:
  static constexpr size_t kCapacity = 32;
  // A full queue drops its oldest code that is not an Escape press.
  void push(uint8_t code);
  uint8_t read();
  // True while an Escape press waits to be read.
  bool escape_waiting() const;
  void clear(uint8_t last);

 private:
  std::deque<uint8_t> codes_;
  uint8_t last_ = 0x81;  // Escape released
};
