#include "platform/live/live_input.h"

#include <SDL.h>

namespace {

std::atomic<int> g_signal{0};
void on_signal(int sig) { g_signal.store(sig); }

// Scan codes (set 1) for the keys a user is likely to press; the port only
// has to tell Escape from everything else.
uint8_t scan_code_set1(SDL_Scancode sc) {
  switch (sc) {
    case SDL_SCANCODE_ESCAPE: return 0x01;
    case SDL_SCANCODE_RETURN: return 0x1C;
    case SDL_SCANCODE_SPACE: return 0x39;
    case SDL_SCANCODE_LCTRL: return 0x1D;
    case SDL_SCANCODE_LSHIFT: return 0x2A;
    case SDL_SCANCODE_RSHIFT: return 0x36;
    case SDL_SCANCODE_LALT: return 0x38;
    case SDL_SCANCODE_TAB: return 0x0F;
    case SDL_SCANCODE_BACKSPACE: return 0x0E;
    default:
      if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) return static_cast<uint8_t>(0x02 + (sc - SDL_SCANCODE_1));
      if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10) return static_cast<uint8_t>(0x3B + (sc - SDL_SCANCODE_F1));
      return 0x5A;  // some other key: anything but Escape
  }
}

}  // namespace

uint8_t LiveInput::keyboard_byte() {
  if (quit_requested_.load()) {
    escape_seen_.store(true);
    return kEscapeMake;
  }
  uint8_t code;
  {
    std::lock_guard<std::mutex> lock(port_mutex_);
    code = port_.read();
  }
  if (code == kEscapeMake) escape_seen_.store(true);
  return code;
}

void LiveInput::key_down(int sdl_scancode) {
  if (quit_requested_.load()) return;
  std::lock_guard<std::mutex> lock(port_mutex_);
  port_.push(scan_code_set1(static_cast<SDL_Scancode>(sdl_scancode)));
}

void LiveInput::key_up(int sdl_scancode) {
  if (quit_requested_.load()) return;
  std::lock_guard<std::mutex> lock(port_mutex_);
  port_.push(static_cast<uint8_t>(scan_code_set1(static_cast<SDL_Scancode>(sdl_scancode)) | 0x80));
}

// From now on every look at the port reads Escape held down.
void LiveInput::request_quit() { quit_requested_.store(true); }

void LiveInput::check_signals() {
  if (g_signal.load() != 0 && !quit_requested_.load()) request_quit();
}

void LiveInput::reset_for_next_show() {
  if (quit_requested_.load()) return;
  std::lock_guard<std::mutex> lock(port_mutex_);
  port_.clear(kEscapeBreak);
}

// A closed terminal ends the show as SIGTERM does, through its shutdown,
// unless the show was started to outlive it (nohup); a print to a closed pipe
// (a screenshot's name on stdout) fails with EPIPE and is reported, instead
// of killing the show (see SignalWatch).
void LiveInput::watch_signals() { signal_watch_ = std::make_unique<SignalWatch>(on_signal); }

void LiveInput::restore_signals() { signal_watch_.reset(); }

int LiveInput::caught_signal() { return g_signal.load(); }
