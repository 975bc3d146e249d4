// The shared buffers aimed at arrays a test owns, for as long as it lives:
// so a routine can be called on buffers the test fills and reads, without
// start-up. Every pointer start-up sets (screen, back_buffer, buffer_b,
// buffer_c, buffer_s, scene_picture) is saved, aimed at a zeroed array the
// size of the memory start-up gives it, and put back at destruction.
#pragma once

#include <cstdint>
#include <vector>

class OwnBuffers {
 public:
  OwnBuffers();
  ~OwnBuffers();
  OwnBuffers(const OwnBuffers&) = delete;
  OwnBuffers& operator=(const OwnBuffers&) = delete;

  // Copies a picture in from the start (at most 65536 bytes; the rest of the
  // array keeps what it held).
  void set_picture(const std::vector<uint8_t>& bytes);

  // Their sizes are fixed (the shared pointers point into them): change the
  // bytes, never the size.
  std::vector<uint8_t> screen = std::vector<uint8_t>(64000);
  std::vector<uint8_t> back = std::vector<uint8_t>(65536);  // the block's usable bytes, as for b and c
  std::vector<uint8_t> b = std::vector<uint8_t>(65536);
  std::vector<uint8_t> c = std::vector<uint8_t>(65536);
  std::vector<uint8_t> s = std::vector<uint8_t>(16384);
  std::vector<uint8_t> picture = std::vector<uint8_t>(65536);  // scene_data's usable bytes

 private:
  uint8_t* saved_screen_;
  uint8_t* saved_back_;
  uint8_t* saved_b_;
  uint8_t* saved_c_;
  uint8_t* saved_s_;
  const uint8_t* saved_picture_;
};
