// The live window's keyboard, driven through SDL's event queue on the dummy
// video driver: what the demo thread's check_escape reads from the port.
#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/live/live_backend.h"

namespace {

void push_key(Uint32 type, SDL_Scancode sc) {
  SDL_Event e{};
  e.type = type;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = sc;
  e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
  SDL_PushEvent(&e);
}

class LiveInput : public testing::Test {
 protected:
  void SetUp() override { open_window(); }
  void open_window() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    options.sound = false;
    backend.reset();
    backend = std::make_unique<LiveBackend>(options);
    std::string error;
    ASSERT_TRUE(backend->open(&error)) << error;
  }
  // Runs a show on the demo thread that queues the events, while this thread
  // pumps them; returns what the keyboard port reads at the show's next
  // `reads` looks, once they have been handled. One show per window, as the
  // program runs it.
  std::vector<uint8_t> port_after(const std::function<void()>& queue_events, int reads = 1) {
    std::vector<uint8_t> seen;
    backend->run([&] {
      queue_events();
      // The event loop polls about every millisecond; give it ample time.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      for (int i = 0; i < reads; ++i) seen.push_back(backend->keyboard_byte());
      return 0;
    });
    return seen;
  }
  LiveOptions options;
  std::unique_ptr<LiveBackend> backend;
};

TEST_F(LiveInput, AnEscapeTapShorterThanAFrameIsNotLost) {
  // Down and up in the same batch of events, as a quick tap (or a show whose
  // presenting thread was busy) delivers them: check_escape, which reads the
  // port once per frame, must still see Escape.
  EXPECT_EQ(port_after([] {
              push_key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
              push_key(SDL_KEYUP, SDL_SCANCODE_ESCAPE);
            }),
            std::vector<uint8_t>{kEscapeMake});
  EXPECT_TRUE(backend->user_quit());
}

// Each look at the port reads the next code in the order the keys went, and
// the last one once they run out: a press and release between two frames
// reads as both.
TEST_F(LiveInput, OtherKeysAreSeenAsTheirScanCodesInOrderAndDoNotEndTheShow) {
  struct Case {
    SDL_Scancode key;
    bool release;
    std::vector<uint8_t> port;  // three looks
  };
  const Case cases[] = {
      {SDL_SCANCODE_SPACE, false, {0x39, 0x39, 0x39}},
      {SDL_SCANCODE_SPACE, true, {0x39, 0xB9, 0xB9}},
      {SDL_SCANCODE_RETURN, false, {0x1C, 0x1C, 0x1C}},
      {SDL_SCANCODE_A, true, {0x5A, 0xDA, 0xDA}},
  };
  for (const Case& c : cases) {
    open_window();
    std::vector<uint8_t> port = port_after(
        [&] {
          push_key(SDL_KEYDOWN, c.key);
          if (c.release) push_key(SDL_KEYUP, c.key);
        },
        3);
    EXPECT_EQ(port, c.port) << SDL_GetScancodeName(c.key) << (c.release ? " released" : " pressed");
    EXPECT_FALSE(backend->user_quit());
  }
}

}  // namespace
