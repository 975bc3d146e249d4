/*
 * Points the six shared buffer pointers at this object's arrays and later restores the saved
 * values. Objects that overlap must be destroyed in reverse order, or a pointer is left aimed at
 * freed memory.
 */
#include "support/own_buffers.h"

#include <algorithm>
#include <stdexcept>

#include "frame/shared.h"

OwnBuffers::OwnBuffers()
    : saved_screen_(::screen),
      saved_back_(back_buffer),
      saved_b_(buffer_b),
      saved_c_(buffer_c),
      saved_s_(buffer_s),
      saved_picture_(scene_picture) {
  ::screen = screen.data();
  back_buffer = back.data();
  buffer_b = b.data();
  buffer_c = c.data();
  buffer_s = s.data();
  scene_picture = picture.data();
}

OwnBuffers::~OwnBuffers() {
  ::screen = saved_screen_;
  back_buffer = saved_back_;
  buffer_b = saved_b_;
  buffer_c = saved_c_;
  buffer_s = saved_s_;
  scene_picture = saved_picture_;
}

void OwnBuffers::set_picture(const std::vector<uint8_t>& bytes) {
  // Checked before the copy, so a refused picture leaves the array unchanged.
  if (bytes.size() > picture.size()) throw std::length_error("a picture of more than 65536 bytes");
  std::copy(bytes.begin(), bytes.end(), picture.begin());
}
