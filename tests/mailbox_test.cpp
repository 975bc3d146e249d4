// The frame handed from the demo thread to the presenting thread: every frame
// taken is one published frame, whole, with its own palette, and frames are
// never taken out of order.
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "platform/live/frame_mailbox.h"

namespace {

// Frame `id` carries its id in its first four bytes and a pattern that
// depends on the id in every other byte, so a frame mixed from two
// publications is seen at once.
void make_frame(uint32_t id, uint8_t* pixels, uint8_t* dac) {
  std::memcpy(pixels, &id, 4);
  for (int i = 4; i < 64000; ++i) pixels[i] = static_cast<uint8_t>(id * 37 + i * 11);
  for (int i = 0; i < 768; ++i) dac[i] = static_cast<uint8_t>((id * 13 + i) & 63);
}

// Empty string if the frame is whole; else where it breaks.
std::string check_frame(const FrameImage& f, uint32_t* id_out) {
  uint32_t id;
  std::memcpy(&id, f.pixels, 4);
  *id_out = id;
  for (int i = 4; i < 64000; ++i)
    if (f.pixels[i] != static_cast<uint8_t>(id * 37 + i * 11))
      return "frame " + std::to_string(id) + " torn at pixel " + std::to_string(i);
  for (int i = 0; i < 768; ++i)
    if (f.dac[i] != static_cast<uint8_t>((id * 13 + i) & 63))
      return "frame " + std::to_string(id) + " has another frame's palette at " + std::to_string(i);
  return "";
}

TEST(FrameMailbox, EveryTakenFrameIsOnePublishedFrameWhole) {
  FrameMailbox mailbox;
  constexpr uint32_t kFrames = 4000;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    auto pixels = std::make_unique<uint8_t[]>(64000);
    uint8_t dac[768];
    for (uint32_t id = 1; id <= kFrames; ++id) {
      make_frame(id, pixels.get(), dac);
      mailbox.publish(pixels.get(), dac);
    }
    done.store(true);
  });
  auto frame = std::make_unique<FrameImage>();
  uint64_t seen = 0;
  uint32_t last_id = 0;
  int taken = 0;
  std::string failure;
  while (failure.empty()) {
    bool finished = done.load();
    if (mailbox.take_if_newer(frame.get(), &seen)) {
      uint32_t id;
      failure = check_frame(*frame, &id);
      if (failure.empty() && id <= last_id)
        failure = "frame " + std::to_string(id) + " taken after " + std::to_string(last_id);
      if (failure.empty() && seen != id) failure = "sequence " + std::to_string(seen) + " names frame " + std::to_string(id);
      last_id = id;
      ++taken;
    } else if (finished) {
      break;
    }
  }
  writer.join();
  EXPECT_EQ(failure, "");
  EXPECT_EQ(last_id, kFrames) << "the last frame published is the last one taken";
  EXPECT_GT(taken, 1);
  EXPECT_FALSE(mailbox.take_if_newer(frame.get(), &seen)) << "nothing newer after the last";
}

}  // namespace
