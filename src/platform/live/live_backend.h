// The live backend: an SDL2 window and audio device. The demo's main line runs
// on its own thread; the process's main thread pumps events and presents the
// latest complete frame at the display's refresh; a timer thread counts the
// 70 Hz clock on absolute deadlines so it never drifts from the wall clock.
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
#include "platform/xm_player.h"

struct LiveOptions {
  bool sound = true;
  std::string audio_device;  // empty: the system's default output
  bool fullscreen = false;
  int scale = 3;             // window of 320*scale x 240*scale
  bool unthrottled = false;  // let unpaced loops run free
};

class LiveBackend : public Backend {
 public:
  explicit LiveBackend(const LiveOptions& options);
  ~LiveBackend() override;

  // Opens the window (and the audio device when sound is on). False with a
  // reason when there is no display.
  bool open(std::string* error);
  // Runs `demo` on the demo thread while this thread presents frames and
  // handles input; returns the demo's exit code.
  int run(const std::function<int()>& demo);

  static bool list_audio_devices(std::string* error);

  // For the setup screen, which draws into the same window before the show
  // and then settles the sound output the show opens.
  void* sdl_window() const { return window_; }
  void* sdl_renderer() const { return renderer_; }
  void choose_sound(bool sound, const std::string& audio_device) {
    options_.sound = sound;
    options_.audio_device = audio_device;
  }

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
  void timer_loop();
  void present_latest();
  void handle_events();
  void stop_timer();
  static void audio_callback(void* self, uint8_t* stream, int len);

  LiveOptions options_;
  void* window_ = nullptr;    // SDL_Window*
  void* renderer_ = nullptr;  // SDL_Renderer*
  void* texture_ = nullptr;   // SDL_Texture*
  uint32_t audio_device_ = 0;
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

  // The latest complete frame, handed from the demo thread to the presenter.
  std::mutex frame_mutex_;
  uint8_t published_[64000] = {};
  uint8_t published_dac_[768] = {};
  uint64_t published_seq_ = 0;
  uint64_t presented_seq_ = 0;
  std::atomic<bool> demo_done_{false};
};
