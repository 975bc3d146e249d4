// The live backend: an SDL2 window and audio device. The demo's main line runs
// on its own thread; the process's main thread pumps events and presents the
// latest complete frame at the display's refresh; a timer thread counts the
// 70 Hz clock. With sound on, the clock follows the audio device's playback
// position, so picture and sound cannot drift apart; without sound it follows
// the wall clock on absolute deadlines.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/backend.h"
#include "platform/live/frame_mailbox.h"
#include "platform/live/presenter.h"
#include "platform/xm_player.h"

struct LiveOptions {
  bool sound = true;
  std::string audio_device;  // empty: the system's default output
  bool fullscreen = false;
  int scale = 3;             // window of 320*scale x 240*scale
  ScaleMode scale_mode = ScaleMode::kAspect;
  bool unthrottled = false;  // let unpaced loops run free
  bool stats = false;        // print pacing figures at exit
};

class LiveBackend : public Backend {
 public:
  explicit LiveBackend(const LiveOptions& options);
  ~LiveBackend() override;

  // Opens the window. False with a reason when there is no display.
  bool open(std::string* error);
  // Runs `demo` on the demo thread while this thread presents frames and
  // handles input; returns the demo's exit code (128 + signal after SIGINT or
  // SIGTERM).
  int run(const std::function<int()>& demo);
  // True once the user asked to end the show (Escape, the window's close
  // button, a signal).
  bool user_quit() const { return quit_requested_.load() || keyboard_.load() == kEscapeMake; }
  // Puts the keyboard back to "Escape released" for another show (--loop).
  void reset_for_next_show();
  void print_stats() const;

  static bool list_audio_devices(std::string* error);
  void* sdl_window() const { return window_; }
  void* sdl_renderer() const { return presenter_.renderer(); }

  uint8_t keyboard_byte() override { return keyboard_.load(); }
  bool in_retrace() override;
  void idle_until_retrace() override;
  void frame_complete() override;
  [[noreturn]] void fatal_exit(const char* text) override;

  void kit_init() override;
  bool kit_setup_menu() override { return audio_device_ != 0; }
  MusicHandle load_module(const char* name) override;
  bool start_module(MusicHandle handle) override;
  void set_music_volume(uint8_t v) override;
  void stop_music() override;
  void free_module(MusicHandle handle) override;
  void position_music(int32_t ticks) override;
  void install_timer_callback(TimerRoutine routine, uint32_t period_clocks) override;
  void remove_timer_callback(TimerRoutine routine) override;

 private:
  using Clock = std::chrono::steady_clock;

  int64_t period_index(Clock::time_point t) const;
  Clock::time_point period_start(int64_t index) const;
  // Ticks due by now: from the audio playback position when the music plays,
  // from the wall clock otherwise. Fractional, for the offset figure.
  double ticks_due(Clock::time_point now) const;
  double audio_ticks(Clock::time_point now) const;
  void timer_loop();
  void handle_events();
  void stop_timer();
  void toggle_fullscreen();
  void save_screenshot();
  static void audio_callback(void* self, uint8_t* stream, int len);

  LiveOptions options_;
  void* window_ = nullptr;  // SDL_Window*
  Presenter presenter_;
  uint32_t audio_device_ = 0;
  int audio_buffer_frames_ = 0;
  XmPlayer player_;
  bool module_loaded_ = false;

  std::atomic<uint8_t> keyboard_{kEscapeBreak};
  std::atomic<bool> quit_requested_{false};

  // Retrace and clock: periods of 17045 / 1193182 s from clock_origin_.
  Clock::duration period_;
  Clock::time_point clock_origin_;
  int64_t last_frame_period_ = -1;
  std::thread timer_thread_;
  std::mutex timer_mutex_;
  std::condition_variable timer_cv_;
  bool timer_stop_ = false;
  TimerRoutine timer_routine_ = nullptr;
  std::atomic<int64_t> ticks_fired_{0};

  // The audio position: frames handed to the device, and when the last
  // callback ran. Written by the audio callback, read by the timer.
  mutable std::mutex audio_clock_mutex_;
  int64_t audio_frames_ = 0;
  Clock::time_point audio_callback_time_;
  std::atomic<bool> audio_clock_running_{false};

  FrameMailbox mailbox_;
  std::atomic<bool> demo_done_{false};

  // --stats figures.
  std::atomic<uint64_t> frames_drawn_{0};
  uint64_t frames_presented_ = 0;
  double longest_present_gap_ms_ = 0;
  std::atomic<double> max_clock_offset_ticks_{0};
  Clock::time_point run_start_;
  double run_seconds_ = 0;
  double cpu_seconds_ = 0;
  double first_frame_ms_ = -1;
};
