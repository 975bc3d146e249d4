// The 256-colour DAC: 6-bit red, green and blue per entry, written through
// the VGA's ports, and the one conversion of its components to 8 bits.
#pragma once

#include <array>
#include <cstdint>

// The DAC with the port semantics of the VGA: auto-incrementing write and
// read indexes, each with its own red/green/blue cycle.
struct Dac {
  std::array<uint8_t, 768> colours{};  // 6-bit components, r g b per entry
  uint8_t write_index = 0;
  uint8_t component = 0;
  uint8_t read_index = 0;
  uint8_t read_component = 0;

  void set_index(uint8_t index) {
    write_index = index;
    component = 0;
  }
  void write(uint8_t value) {
    colours[write_index * 3 + component] = value & 63;
    if (++component == 3) {
      component = 0;
      ++write_index;  // wraps from 255 to 0
    }
  }
  void set_read_index(uint8_t index) {
    read_index = index;
    read_component = 0;
  }
  uint8_t read() {
    uint8_t value = colours[read_index * 3 + read_component];
    if (++read_component == 3) {
      read_component = 0;
      ++read_index;
    }
    return value;
  }
};

// A 6-bit component (0..63) as 8 bits (0..255): the top bits repeated below,
// so 0 stays 0 and 63 becomes 255.
constexpr uint8_t dac_to_rgb8(uint8_t c) { return static_cast<uint8_t>((c << 2) | (c >> 4)); }
