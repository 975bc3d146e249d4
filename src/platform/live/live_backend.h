// The live backend: an SDL2 window with sound. The demo's main line runs on
// its own thread; the process's main thread pumps events and presents the
// latest complete frame at the display's refresh. The clock (live_clock.h),
// the sound (live_audio.h), the keyboard and signals (live_input.h) and the
// viewer core (viewer/viewer.h) are its parts; this class ties them to the
// backend interface. Its code is split by concern: the window
// (live_backend.cpp), pausing and the clock (live_pause.cpp), events, keys
// and the mouse (live_events.cpp), touches (live_touch.cpp), the present loop and --stats
// (live_present.cpp), screenshots (live_screenshot.cpp) and the music
// (live_music.cpp).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/live/display_rate.h"
#include "platform/live/frame_mailbox.h"
#include "platform/live/live_audio.h"
#include "platform/live/live_clock.h"
#include "platform/live/live_input.h"
#include "platform/live/live_viewer.h"
#include "platform/live/presenter.h"
#include "viewer/overlay_layout.h"
#include "viewer/pacing_figures.h"
#include "viewer/viewer.h"

// A frame's "how it's made" view to draw: the frame just complete, the
// timeline step whose scene drew it, and the picture's size.
struct LiveViewRequest {
  const char* step;
  const std::string& name;
  const uint8_t* screen;  // 64000 palette indices
  const Dac& dac;
  int32_t ticks;
  int width, height;
};

struct LiveOptions {
  bool sound = true;
  std::string audio_device;  // empty: the system's default output
  bool fullscreen = false;
  DisplayRate display_rate = DisplayRate::kAuto;  // the mode fullscreen takes
  int scale = 3;             // window of 320*scale x 240*scale
  ScaleMode scale_mode = ScaleMode::kAspect;
  ScaleFilter filter = ScaleFilter::kSharp;
  bool vsync = true;         // presents wait for the display's refresh (--vsync on|off)
  bool unthrottled = false;  // let unpaced loops run free
  bool stats = false;        // print pacing figures at exit
  bool blend = false;        // mix the two frames around each refresh's time (--blend)
  bool paused = false;       // start paused on the first frame
  std::string screenshot_dir;  // where s and F12 write (made if missing); empty: the default folder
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
  bool paused() const { return viewer_.paused(); }
  // Whether the picture last drawn had the overlay over it (any thread may ask).
  bool overlay_on_screen() const { return overlay_on_screen_.load(); }
  LiveViewer::Figures viewer_figures() const { return viewer_.figures(); }
  double largest_clock_offset_ticks() const { return max_clock_offset_ticks_.load(); }
  int64_t music_seek_frame() const { return audio_.last_seek_frame(); }
  int64_t music_frames_rendered() const { return audio_.frames_rendered(); }
  uint64_t frames_drawn() const { return frames_drawn_.load(); }
  // Called on the presenting thread with every frame taken for the screen
  // and its position in the show.
  std::function<void(const FrameImage& frame, int64_t position)> on_present;
  // Then with the view presented instead of the frame (empty when plain).
  std::function<void(const ViewImage& view, int64_t position)> on_present_view;
  // Draws a view into `rgb` (width * height * 3 bytes), false where the
  // frame's scene has no view of that name. Set by whoever knows the scenes;
  // called on the demo thread inside frame_complete, only while a view is
  // chosen, so a show with no view chosen does nothing more.
  std::function<bool(const LiveViewRequest& request, std::vector<uint8_t>* rgb)> draw_view;
  // Each chapter's views, in the order i steps through them, and the scene's
  // name in their captions ("patch warp"); set before run.
  void set_view_catalogue(std::vector<std::vector<std::string>> views, std::vector<std::string> titles) {
    catalogue_views_ = std::move(views);
    catalogue_titles_ = std::move(titles);
  }
  void* sdl_window() const { return window_; }
  // The viewer's volume as the keys left it.
  const ViewerSound& viewer_sound() const { return viewer_core_.sound(); }
  // Fullscreen as the window was last switched (any thread may ask).
  bool fullscreen() const { return fullscreen_.load(); }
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

  // What the viewer core asks of the window (main thread).
  class Host : public ViewerHost {
   public:
    explicit Host(LiveBackend& backend) : b_(backend) {}
    bool paused() const override { return b_.viewer_.paused(); }
    void set_paused(bool paused) override { b_.viewer_.set_paused(paused); }
    void request_seek(int64_t frame, bool step) override { b_.viewer_.request_seek(frame, step); }
    void quit() override;
    void sound_changed(const ViewerSound& sound) override;
    void toggle_fullscreen() override { b_.toggle_fullscreen(); }
    bool save_screenshot(std::string* path_or_error) override { return b_.save_screenshot(path_or_error); }

   private:
    LiveBackend& b_;
  };

  void handle_events();
  void handle_key(const void* sdl_key_event);
  void handle_mouse(int x, int y, bool pressed, bool moved);
  void handle_finger(const void* sdl_touch_finger_event);
  // A point of the window (window units) in output pixels, with the
  // timeline bar laid out for the window's size; not valid before the
  // window has a size.
  struct TimelinePoint {
    bool valid = false;
    bool on_bar = false;
    int px = 0, py = 0;
    OverlayRect bar{};
  };
  TimelinePoint timeline_point(double x, double y) const;
  // The timeline's drag, by the mouse or a finger: each new frame under
  // the pointer is a seek; while it lasts the show stays open at its end.
  void start_drag();
  void drag_to(const TimelinePoint& point);
  void end_drag();
  void press(const KeyPress& press);
  // Takes the outline the demo thread told, once it has changed.
  void sync_outline();
  double now_ms() const;
  // The overlay as it is now (main thread); opacity 0 when hidden.
  OverlayView overlay_now();
  static std::string overlay_key(const OverlayView& overlay);
  // Demo thread: the clock and the music go on from the frame shown.
  void resume_after_pause();
  void toggle_fullscreen();
  // Fullscreen on (at a mode that fits the show when --display-rate auto
  // finds one) or off (the desktop's mode back); false when SDL refused.
  bool set_fullscreen(bool on);
  bool save_screenshot(std::string* path_or_error);
  // Demo thread: the frame just complete into the mailbox, with its view
  // drawn when one is chosen and its scene has it.
  void publish_frame();
  // Main thread: tells the demo thread the view chosen and the size to draw
  // it at (the window's 4:3 area, at most 1280x960); a paused show draws its
  // held frame's view again when either changed.
  void update_view_request();

  LiveOptions options_;
  void* window_ = nullptr;  // SDL_Window*
  std::atomic<bool> fullscreen_{false};
  Presenter presenter_;
  LiveAudio audio_;
  LiveClock clock_{audio_};
  LiveInput input_;

  LiveViewer viewer_;
  mutable std::mutex outline_mutex_;
  ShowOutline outline_;              // as the demo thread told it, under outline_mutex_
  std::atomic<int> outline_version_{0};
  // Main thread: the viewer core, the frame shown and the timeline's drag.
  Viewer viewer_core_;
  Host host_{*this};
  int outline_seen_ = 0;
  int64_t shown_position_ = 0;
  bool dragging_ = false;
  int64_t drag_target_ = -1;
  // The finger that went down first and is still down (others are ignored):
  // where and when, in window units and SDL's milliseconds, and whether it
  // drags the timeline or may still be a tap on the picture.
  struct Touch {
    bool down = false;
    int64_t finger = 0;
    double x = 0, y = 0;
    uint32_t at_ms = 0;
    bool dragging = false;
    bool tap_possible = false;
  };
  Touch touch_;

  // The views: what the app says each chapter has, what the main thread
  // asks for (under view_mutex_), the demo thread's picture being drawn, and
  // the main thread's picture taken and the one on screen.
  std::vector<std::vector<std::string>> catalogue_views_;
  std::vector<std::string> catalogue_titles_;
  std::mutex view_mutex_;
  std::string view_wanted_;
  int view_width_ = 0, view_height_ = 0;
  ViewImage view_drawn_, view_taken_, view_shown_;

  FrameMailbox mailbox_;
  // The frames the present loop takes and shows, and the screenshot's, each
  // this window's own (64 KB each, so not on the stack).
  std::unique_ptr<FrameImage> frame_ = std::make_unique<FrameImage>();
  std::unique_ptr<FrameImage> shown_ = std::make_unique<FrameImage>();
  std::unique_ptr<FrameImage> spare_ = std::make_unique<FrameImage>();
  std::unique_ptr<FrameImage> shot_ = std::make_unique<FrameImage>();
  uint64_t frame_seen_ = 0;
  uint64_t shot_seen_ = 0;
  std::atomic<bool> demo_done_{false};
  std::atomic<bool> overlay_on_screen_{false};
  bool redraw_needed_ = false;  // main thread only

  // --stats figures.
  std::atomic<uint64_t> frames_drawn_{0};
  uint64_t frames_presented_ = 0;  // complete frames taken for the screen
  double longest_present_gap_ms_ = 0;
  std::atomic<double> max_clock_offset_ticks_{0};
  // At each presentation while the show plays: the tick on screen against
  // the display's refreshes and the sound (main thread).
  void note_pacing(const FrameClock& clock, Clock::time_point presented);
  PacingRecorder pacing_;
  uint64_t pacing_run_ = 0;
  double refresh_period_ = 0;  // seconds, from the display's mode (0: not found yet)
  int refresh_hz_ = 0;         // as the display's mode says (0: not known)
  double refresh_period();     // the display's, found once (after a mode change, again)
  // --blend at this presentation: whether the two frames are mixed, the
  // newest one's weight, and how often a refresh without a new frame is
  // drawn again.
  struct Blending {
    bool on = false;
    double weight = 1.0;
    Clock::duration every{};
  };
  Blending blending_now(const FrameClock& latest, const FrameClock& before, Clock::time_point last_present);
  Clock::time_point run_start_;
  double run_seconds_ = 0;
  double cpu_seconds_ = 0;
  double first_frame_ms_ = -1;
};
