// Shared by the window's viewer tests: events pushed into SDL's queue as a
// user makes them, and a fixture that runs the whole show in a window (the
// dummy video driver, or the display in DISPLAY) while a thread of its own
// drives it; and a window whose demo thread is slow to reach the first frame.
#pragma once

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include <unistd.h>

#include "app/show_runner.h"
#include "platform/live/live_backend.h"

namespace live_viewer_fixtures {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline void push_key(SDL_Scancode sc, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = sc;
  e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
  SDL_PushEvent(&e);
}

inline void tap(SDL_Scancode sc) {
  push_key(sc, true);
  push_key(sc, false);  // in the same batch of events: shorter than a frame
}

inline void push_button(int x, int y, bool down, int clicks = 1) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = static_cast<Uint8>(clicks);
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
}

inline void tap_shifted(SDL_Scancode sc) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.scancode = sc;
  e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
  e.key.keysym.mod = KMOD_LSHIFT;
  SDL_PushEvent(&e);
  push_key(sc, false);
}

inline void push_wheel(int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = y;
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  SDL_PushEvent(&e);
}

// The window whose demo thread is slow to reach the show's first frame, as
// on a loaded machine: its first timeline step begins 100 ms (seven ticks)
// after the show's clock is installed.
class SlowToStartBackend : public LiveBackend {
 public:
  using LiveBackend::LiveBackend;
  void note_step(const char* step_name) override {
    if (std::exchange(first_step_, false)) std::this_thread::sleep_for(100ms);
    LiveBackend::note_step(step_name);
  }

 private:
  bool first_step_ = true;
};

class LiveViewerTest : public testing::Test {
 protected:
  void open(bool paused, bool slow_to_start = false) {
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "dummy", 1);
    options.sound = false;
    options.paused = paused;
    options.screenshot_dir = shots.string();
    backend = slow_to_start ? std::make_unique<SlowToStartBackend>(options) : std::make_unique<LiveBackend>(options);
    std::string error;
    ASSERT_TRUE(backend->open(&error)) << error;
    backend->set_data_dirs({std::string(MOONLARK_SOURCE_DIR) + "/data"});
    backend->on_present = [this](const FrameImage&, int64_t p) { position.store(p); };
  }
  // Runs the show while `drive` pushes events from a thread of its own;
  // returns the show's exit code.
  int play(const std::function<void()>& drive) {
    std::thread driver([&] {
      wait_for([&] { return position.load() >= 0; });
      drive();
    });
    int code = backend->run([&] { return run_show(*backend); });
    done.store(true);
    driver.join();
    return code;
  }
  // The limit only bounds a failing run: a seek replays the frames from its
  // scene's start, which under ThreadSanitizer on a busy machine has taken
  // more than ten seconds.
  template <typename Condition>
  bool wait_for(Condition condition, std::chrono::milliseconds limit = 90s) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > until || done.load()) return condition();
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }
  void TearDown() override { fs::remove_all(shots); }

  fs::path shots = fs::temp_directory_path() / ("moonlark-live-viewer-" + std::to_string(::getpid()));
  LiveOptions options;
  std::unique_ptr<LiveBackend> backend;
  std::atomic<int64_t> position{-1};
  std::atomic<bool> done{false};
};

}  // namespace live_viewer_fixtures
