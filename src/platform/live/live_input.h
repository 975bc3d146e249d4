// The live window's keyboard as the demo reads it from the keyboard port, and
// the other ways a user ends the show: the window's close button, SIGINT and
// SIGTERM. Events are handed in by the main thread; the demo thread reads the
// port.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/platform.h"
#include "platform/process.h"
#include "viewer/keyboard_port.h"

class LiveInput {
 public:
  // The scan codes in the order they came, one per look at the port (so a
  // key pressed and released between two frames still counts), then the
  // last one; Escape for good once a quit was asked for.
  uint8_t keyboard_byte();
  // A key went down or up (an SDL_Scancode; repeats are not passed on).
  void key_down(int sdl_scancode);
  void key_up(int sdl_scancode);
  // The window's close button or a signal: Escape is held from now on.
  void request_quit();
  // Turns a signal caught since watch_signals() into a quit request.
  void check_signals();

  // True once the user asked to end the show (Escape, the window's close
  // button, a signal).
  bool user_quit() const { return quit_requested_.load() || escape_seen_.load(); }
  // Puts the keyboard back to "Escape released" for another show (--loop).
  void reset_for_next_show();

  // SIGINT and SIGTERM are caught while a show runs (they end it the way
  // Escape does); the previous handlers come back with restore_signals().
  void watch_signals();
  void restore_signals();
  // The signal caught, 0 if none.
  static int caught_signal();

 private:
  std::mutex port_mutex_;
  KeyboardPort port_;  // under port_mutex_: events come in on the main thread
  std::atomic<bool> quit_requested_{false};
  std::atomic<bool> escape_seen_{false};  // the demo read Escape: the show ends
  std::unique_ptr<SignalWatch> signal_watch_;
};
