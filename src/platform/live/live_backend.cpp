#include "platform/live/live_backend.h"

#include <SDL.h>

#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/resource.h>
#include <vector>

#include "platform/messages.h"
#include "platform/screenshot.h"

namespace {

SDL_Window* as_window(void* p) { return static_cast<SDL_Window*>(p); }

double cpu_seconds_used() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

LiveBackend::LiveBackend(const LiveOptions& options)
    : options_(options), run_start_(Clock::now()) {}

LiveBackend::~LiveBackend() {
  clock_.stop();
  audio_.close();
  presenter_.close();
  if (window_) SDL_DestroyWindow(as_window(window_));
  SDL_Quit();
}

bool LiveBackend::list_audio_devices(std::string* error) {
  if (SDL_Init(SDL_INIT_AUDIO) != 0) {
    *error = SDL_GetError();
    return false;
  }
  int n = SDL_GetNumAudioDevices(0);
  for (int i = 0; i < n; ++i) std::printf("%s\n", SDL_GetAudioDeviceName(i, 0));
  SDL_Quit();
  return true;
}

bool LiveBackend::open(std::string* error) {
  // Signals end the show through the same path as Escape; SDL's own handlers
  // would only post a quit event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    *error = std::string("no display available (") + SDL_GetError() + ")";
    return false;
  }
  // With no display SDL falls back to drivers that show nothing: a show
  // nobody can see is refused, unless those drivers were asked for.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
      !(asked && *asked)) {
    *error = std::string("no display available (SDL found only its invisible '") + driver +
             "' video driver; set SDL_VIDEODRIVER to use it anyway)";
    return false;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // nearest neighbour
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  int scale = options_.scale < 1 ? 1 : options_.scale;
  SDL_Window* window = SDL_CreateWindow("Moonlark", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        320 * scale, 240 * scale, flags);
  if (!window) {
    *error = std::string("no display available (") + SDL_GetError() + ")";
    return false;
  }
  window_ = window;
  if (!presenter_.open(window, error)) return false;
  SDL_ShowCursor(options_.fullscreen ? SDL_DISABLE : SDL_ENABLE);
  FrameImage black{};
  presenter_.present(black, options_.scale_mode);
  return true;
}

// --- the clock ----------------------------------------------------------------------

void LiveBackend::install_timer_callback(TimerRoutine routine, uint32_t) { clock_.start(routine); }

void LiveBackend::remove_timer_callback(TimerRoutine) { clock_.stop(); }

// --- frames ------------------------------------------------------------------------

void LiveBackend::frame_complete() {
  mailbox_.publish(vga_.data(), dac_.colours.data());
  frames_drawn_.fetch_add(1);
  if (audio_.clock_running()) {
    // How far the picture's clock is from the sound it goes with.
    double offset = std::fabs(audio_.played_ticks(Clock::now()) - static_cast<double>(clock_.ticks_fired()));
    if (offset > max_clock_offset_ticks_.load()) max_clock_offset_ticks_.store(offset);
  }
  input_.frame_complete();
  if (!options_.unthrottled) clock_.hold_to_one_frame_per_period();
}

void LiveBackend::toggle_fullscreen() {
  SDL_Window* window = as_window(window_);
  bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
}

void LiveBackend::save_screenshot() {
  static FrameImage shot;
  static uint64_t seen = 0;
  mailbox_.take_if_newer(&shot, &seen);  // the newest frame, or the last one taken
  Dac dac;
  std::memcpy(dac.colours.data(), shot.dac, sizeof shot.dac);
  std::string error;
  std::vector<std::string> names = write_screenshot(".", shot.pixels, dac, std::time(nullptr), &error);
  if (names.size() == 2) {
    const bool printed = std::printf("screenshot: %s %s\n", names[0].c_str(), names[1].c_str()) > 0 &&
                         std::fflush(stdout) == 0;
    if (!printed) {
      std::fprintf(stderr, "moonlark: screenshot saved as %s and %s, but its name could not be printed (%s)\n",
                   names[0].c_str(), names[1].c_str(), std::strerror(errno));
      std::clearerr(stdout);
    }
  } else {
    std::fprintf(stderr, "moonlark: screenshot failed: %s\n", error.c_str());
  }
}

void LiveBackend::handle_events() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          redraw_needed_ = true;
        break;
      case SDL_QUIT:
        input_.request_quit();
        break;
      case SDL_KEYDOWN: {
        SDL_Scancode sc = e.key.keysym.scancode;
        bool alt_enter = sc == SDL_SCANCODE_RETURN && (e.key.keysym.mod & KMOD_ALT);
        if (sc == SDL_SCANCODE_F11 || alt_enter) {
          if (!e.key.repeat) toggle_fullscreen();
        } else if (sc == SDL_SCANCODE_F12) {
          if (!e.key.repeat) save_screenshot();
        } else if (!e.key.repeat) {
          input_.key_down(sc);
        }
        break;
      }
      case SDL_KEYUP: {
        SDL_Scancode sc = e.key.keysym.scancode;
        if (sc == SDL_SCANCODE_F11 || sc == SDL_SCANCODE_F12) break;
        input_.key_up(sc);
        break;
      }
      default:
        break;
    }
  }
  input_.check_signals();
}

void LiveBackend::reset_for_next_show() { input_.reset_for_next_show(); }

bool LiveBackend::user_quit() const { return input_.user_quit(); }

int LiveBackend::run(const std::function<int()>& demo) {
  input_.watch_signals();

  run_start_ = Clock::now();
  double cpu_start = cpu_seconds_used();
  int exit_code = 0;
  std::thread demo_thread([&] {
    try {
      exit_code = demo();
    } catch (const ProgramExit& e) {
      exit_code = e.code;
    }
    // SDL keeps per-thread state (its error text) for threads it did not
    // create; this one ends here, so that state goes with it.
    SDL_TLSCleanup();
    demo_done_.store(true);
  });
  static FrameImage frame, shown;
  uint64_t seen = 0;
  Clock::time_point last_present = Clock::now();
  bool shown_valid = false;
  while (!demo_done_.load()) {
    handle_events();
    if (mailbox_.take_if_newer(&frame, &seen)) {
      // A frame the same as the one on screen (a card held, a still palette)
      // is not drawn again: the window already shows it.
      bool same = shown_valid && std::memcmp(&frame, &shown, sizeof frame) == 0;
      if (!same || redraw_needed_) {
        presenter_.present(frame, options_.scale_mode);  // waits for the refresh (vsync)
        shown = frame;
        shown_valid = true;
        redraw_needed_ = false;
      }
      Clock::time_point now = Clock::now();
      if (frames_presented_ == 0)
        first_frame_ms_ = std::chrono::duration<double, std::milli>(now - run_start_).count();
      else {
        double gap = std::chrono::duration<double, std::milli>(now - last_present).count();
        if (gap > longest_present_gap_ms_) longest_present_gap_ms_ = gap;
      }
      last_present = now;
      ++frames_presented_;
    } else if (redraw_needed_ && shown_valid) {
      presenter_.present(shown, options_.scale_mode);  // the window was exposed or resized
      redraw_needed_ = false;
    } else {
      SDL_Delay(1);
    }
  }
  demo_thread.join();
  run_seconds_ = std::chrono::duration<double>(Clock::now() - run_start_).count();
  cpu_seconds_ = cpu_seconds_used() - cpu_start;
  input_.restore_signals();
  int sig = LiveInput::caught_signal();
  if (sig != 0 && exit_code == 0) return 128 + sig;
  return exit_code;
}

void LiveBackend::print_stats() const {
  std::fprintf(stderr,
               "frames drawn: %llu\nframes presented: %llu\nlongest gap between presentations: %.1f ms\n"
               "first frame on screen: %.0f ms after start\naverage CPU use: %.1f%% of one core\n",
               static_cast<unsigned long long>(frames_drawn_.load()),
               static_cast<unsigned long long>(frames_presented_), longest_present_gap_ms_,
               first_frame_ms_, run_seconds_ > 0 ? 100.0 * cpu_seconds_ / run_seconds_ : 0.0);
  if (audio_.device_open())
    std::fprintf(stderr, "audio buffer: %d frames (%.1f ms)\nlargest offset of the clock from the sound: %.2f ticks\n",
                 audio_.buffer_frames(), 1000.0 * audio_.buffer_frames() / XmPlayer::kSampleRate,
                 max_clock_offset_ticks_.load());
  else
    std::fprintf(stderr, "no sound: the clock follows the wall clock\n");
}

void LiveBackend::fatal_exit(const char* text) {
  if (window_) SDL_HideWindow(as_window(window_));
  Backend::fatal_exit(text);
}

// --- music -----------------------------------------------------------------------

void LiveBackend::kit_init() {
  if (options_.sound) audio_.open(options_.audio_device);
}

MusicHandle LiveBackend::load_module(const char* name) {
  std::vector<uint8_t> bytes;
  std::string where, error;
  if (!read_data_file(name, &bytes, &where, &error)) {
    print_note("no music (%s: %s); the show runs silently", name, error.c_str());
    return MusicHandle{};
  }
  if (!audio_.load(bytes, &error)) {
    print_note("no music (%s: %s); the show runs silently", where.c_str(), error.c_str());
    return MusicHandle{};
  }
  print_detail("music: %s", where.c_str());
  return MusicHandle{1};
}

bool LiveBackend::start_module(MusicHandle handle) {
  if (!handle.loaded() || !audio_.module_loaded()) return false;
  volume_ = 128;
  return audio_.start();  // no sound chosen: false, and the show runs silently
}

void LiveBackend::position_music(int32_t ticks) { audio_.position(ticks); }

void LiveBackend::set_music_volume(uint8_t v) {
  Backend::set_music_volume(v);
  audio_.set_volume(v);
}

void LiveBackend::stop_music() { audio_.stop(); }

void LiveBackend::free_module(MusicHandle handle) {
  if (handle.loaded()) audio_.release();
}
