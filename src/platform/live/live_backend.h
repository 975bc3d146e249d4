// The live backend: an SDL2 window with sound. The demo's main line runs on
// its own thread; the process's main thread pumps events and presents the
// latest complete frame at the display's refresh. The clock (live_clock.h),
// the sound (live_audio.h) and the keyboard and signals (live_input.h) are
// its parts; this class ties them to the backend interface and keeps the
// --stats figures and the screenshots.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/backend.h"
#include "platform/live/frame_mailbox.h"
#include "platform/live/live_audio.h"
#include "platform/live/live_clock.h"
#include "platform/live/live_input.h"
#include "platform/live/live_viewer.h"
#include "platform/live/presenter.h"

struct LiveOptions {
  bool sound = true;
  std::string audio_device;  // empty: the system's default output
  bool fullscreen = false;
  int scale = 3;             // window of 320*scale x 240*scale
  ScaleMode scale_mode = ScaleMode::kAspect;
  ScaleFilter filter = ScaleFilter::kSharp;
  bool unthrottled = false;  // let unpaced loops run free
  bool stats = false;        // print pacing figures at exit
  bool paused = false;       // start paused on the first frame
  std::string screenshot_dir;  // where F12 writes (made if missing); empty: the default folder
  // The default folder, found when the first screenshot is saved; empty with
  // the reason when there is none.
  std::function<std::string(std::string* why)> default_screenshot_dir;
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
  bool user_quit() const;
  // Puts the keyboard back to "Escape released" for another show (--loop).
  void reset_for_next_show();
  void print_stats() const;

  static bool list_audio_devices(std::string* error);

  // The viewer's controls as the keys drive them, for tests and scripts:
  // seek (or step) to a frame, pause or resume.
  void request_seek(int64_t frame, bool step = false) { viewer_.request_seek(frame, step); }
  void set_paused(bool paused) { viewer_.set_paused(paused); }
  LiveViewer::Figures viewer_figures() const { return viewer_.figures(); }
  double largest_clock_offset_ticks() const { return max_clock_offset_ticks_.load(); }
  int64_t music_seek_frame() const { return audio_.last_seek_frame(); }
  uint64_t frames_drawn() const { return frames_drawn_.load(); }
  // Called on the presenting thread with every frame taken for the screen
  // and its position in the show.
  std::function<void(const FrameImage& frame, int64_t position)> on_present;
  void* sdl_window() const { return window_; }
  void* sdl_renderer() const { return presenter_.renderer(); }

  // For the setup screen, which draws into the same window before the show
  // and then settles the sound output the show opens.
  void choose_sound(bool sound, const std::string& audio_device) {
    options_.sound = sound;
    options_.audio_device = audio_device;
  }

  uint8_t keyboard_byte() override { return input_.keyboard_byte(); }
  bool in_retrace() override { return clock_.in_retrace(); }
  void idle_until_retrace() override { clock_.idle_until_retrace(); }
  void frame_complete() override;
  [[noreturn]] void fatal_exit(const char* text) override;

  void kit_init() override;
  bool kit_setup_menu() override { return audio_.device_open(); }
  MusicHandle load_module(const char* name) override;
  bool start_module(MusicHandle handle) override;
  void set_music_volume(uint8_t v) override;
  void stop_music() override;
  void free_module(MusicHandle handle) override;
  void position_music(int32_t ticks) override;
  void describe_show(const ChapterMark* chapters, size_t count, int64_t frames) override;
  void show_position(int64_t frame) override { viewer_.note_position(frame, clock_ticks()); }
  bool take_seek(int64_t* frame) override { return viewer_.take_seek(frame); }
  void hold_clock() override;
  void resume_clock(int64_t frame) override;
  void install_timer_callback(TimerRoutine routine, uint32_t period_clocks) override;
  void remove_timer_callback(TimerRoutine routine) override;

 private:
  using Clock = std::chrono::steady_clock;

  void handle_events();
  void handle_viewer_key(int sdl_scancode, bool shift, bool repeat);
  void handle_mouse(int x, int y, bool pressed, bool moved);
  void show_overlay(double seconds);
  // The overlay as it is now (main thread), or nullptr when hidden.
  const OverlayView* overlay_now();
  static std::string overlay_key(const OverlayView* overlay);
  // Demo thread: the clock and the music go on from the frame shown.
  void resume_after_pause();
  void toggle_fullscreen();
  void save_screenshot();

  LiveOptions options_;
  void* window_ = nullptr;  // SDL_Window*
  Presenter presenter_;
  LiveAudio audio_;
  LiveClock clock_{audio_};
  LiveInput input_;

  LiveViewer viewer_;
  mutable std::mutex outline_mutex_;
  ShowOutline outline_;
  // Overlay (main thread): shown until overlay_until_ms_ on the run's clock.
  double overlay_until_ms_ = 0;
  OverlayView overlay_;
  int64_t shown_position_ = 0;
  bool dragging_ = false;
  int viewer_volume_ = 100;
  bool viewer_muted_ = false;
  std::string overlay_note_;
  double overlay_note_until_ms_ = 0;

  FrameMailbox mailbox_;
  std::atomic<bool> demo_done_{false};
  bool redraw_needed_ = false;  // main thread only

  // --stats figures.
  std::atomic<uint64_t> frames_drawn_{0};
  uint64_t frames_presented_ = 0;  // complete frames taken for the screen
  double longest_present_gap_ms_ = 0;
  std::atomic<double> max_clock_offset_ticks_{0};
  Clock::time_point run_start_;
  double run_seconds_ = 0;
  double cpu_seconds_ = 0;
  double first_frame_ms_ = -1;
};
