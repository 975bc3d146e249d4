#include "platform/live/live_backend.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/resource.h>
#include <vector>

#include "platform/messages.h"
#include "platform/screenshot.h"

namespace {

SDL_Window* as_window(void* p) { return static_cast<SDL_Window*>(p); }

// The share of each 70 Hz period during which the virtual retrace is active.
constexpr auto kRetraceLength = std::chrono::microseconds(1200);
constexpr double kTicksPerSecond = 1193182.0 / 17045.0;
// Audio buffer: 512 frames (11.6 ms) keeps the added output latency low.
constexpr int kAudioBufferFrames = 512;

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

double cpu_seconds_used() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

LiveBackend::LiveBackend(const LiveOptions& options)
    : options_(options),
      period_(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / kTicksPerSecond))),
      clock_origin_(Clock::now()),
      run_start_(Clock::now()) {}

LiveBackend::~LiveBackend() {
  stop_timer();
  if (audio_device_) SDL_CloseAudioDevice(audio_device_);
  player_.release();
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

// --- the clock and the virtual retrace ------------------------------------------

int64_t LiveBackend::period_index(Clock::time_point t) const { return (t - clock_origin_) / period_; }

LiveBackend::Clock::time_point LiveBackend::period_start(int64_t index) const {
  return clock_origin_ + period_ * index;
}

bool LiveBackend::in_retrace() {
  Clock::time_point now = Clock::now();
  return now - period_start(period_index(now)) < kRetraceLength;
}

void LiveBackend::idle_until_retrace() {
  std::this_thread::sleep_until(period_start(period_index(Clock::now()) + 1));
}

double LiveBackend::audio_ticks(Clock::time_point now) const {
  std::lock_guard<std::mutex> lock(audio_clock_mutex_);
  // What the device has played: the frames handed over before the last
  // callback's buffer, plus the time since that callback, never past the
  // end of what it was given.
  double since = std::chrono::duration<double>(now - audio_callback_time_).count();
  double played = static_cast<double>(audio_frames_ - audio_buffer_frames_) + since * XmPlayer::kSampleRate;
  double limit = static_cast<double>(audio_frames_);
  if (played > limit) played = limit;
  if (played < 0) played = 0;
  return played / XmPlayer::kSampleRate * kTicksPerSecond;
}

double LiveBackend::ticks_due(Clock::time_point now) const {
  if (audio_clock_running_.load()) return audio_ticks(now);
  return std::chrono::duration<double>(now - clock_origin_).count() * kTicksPerSecond;
}

void LiveBackend::install_timer_callback(TimerRoutine routine, uint32_t) {
  stop_timer();
  clock_origin_ = Clock::now();
  last_frame_period_ = -1;
  timer_routine_ = routine;
  ticks_fired_.store(0);
  timer_stop_ = false;
  timer_thread_ = std::thread([this] { timer_loop(); });
}

void LiveBackend::remove_timer_callback(TimerRoutine) { stop_timer(); }

void LiveBackend::stop_timer() {
  {
    std::lock_guard<std::mutex> lock(timer_mutex_);
    timer_stop_ = true;
  }
  timer_cv_.notify_all();
  if (timer_thread_.joinable()) timer_thread_.join();
  timer_routine_ = nullptr;
}

void LiveBackend::timer_loop() {
  std::unique_lock<std::mutex> lock(timer_mutex_);
  while (!timer_stop_) {
    // Every tick that is due fires, however late the wake-up: the clock is
    // caught up, never slowed. With sound, a tick is due once the playback
    // position is nearer to it than to the one before.
    Clock::time_point now = Clock::now();
    double position = ticks_due(now);
    bool audio = audio_clock_running_.load();
    int64_t due = static_cast<int64_t>(std::floor(audio ? position + 0.5 : position));
    while (ticks_fired_.load() < due) {
      timer_routine_();
      ticks_fired_.fetch_add(1);
    }
    Clock::time_point next;
    if (audio) {
      // Wake when the position reaches the next tick's midpoint; the audio
      // callback's jitter is caught at the next wake-up.
      double wait = (static_cast<double>(ticks_fired_.load()) + 0.5 - position) / kTicksPerSecond;
      wait = std::clamp(wait, 0.0002, 0.005);
      next = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(wait));
    } else {
      next = period_start(ticks_fired_.load() + 1);
    }
    timer_cv_.wait_until(lock, next, [this] { return timer_stop_; });
  }
}

// --- frames ------------------------------------------------------------------------

void LiveBackend::frame_complete() {
  mailbox_.publish(vga_.data(), dac_.colours.data());
  frames_drawn_.fetch_add(1);
  if (audio_clock_running_.load()) {
    // How far the picture's clock is from the sound it goes with.
    double offset = std::fabs(audio_ticks(Clock::now()) - static_cast<double>(ticks_fired_.load()));
    if (offset > max_clock_offset_ticks_.load()) max_clock_offset_ticks_.store(offset);
  }
  if (quit_requested_.load()) keyboard_.store(kEscapeMake);
  // Loops that never wait for the retrace are held to one frame per period,
  // so the show does not burn a core.
  if (!options_.unthrottled) {
    int64_t now_period = period_index(Clock::now());
    if (now_period == last_frame_period_) {
      std::this_thread::sleep_until(period_start(now_period + 1));
      now_period = period_index(Clock::now());
    }
    last_frame_period_ = now_period;
  }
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
    std::printf("screenshot: %s %s\n", names[0].c_str(), names[1].c_str());
    std::fflush(stdout);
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
        quit_requested_.store(true);
        keyboard_.store(kEscapeMake);
        break;
      case SDL_KEYDOWN: {
        SDL_Scancode sc = e.key.keysym.scancode;
        bool alt_enter = sc == SDL_SCANCODE_RETURN && (e.key.keysym.mod & KMOD_ALT);
        if (sc == SDL_SCANCODE_F11 || alt_enter) {
          if (!e.key.repeat) toggle_fullscreen();
        } else if (sc == SDL_SCANCODE_F12) {
          if (!e.key.repeat) save_screenshot();
        } else if (!e.key.repeat && !quit_requested_.load()) {
          keyboard_.store(scan_code_set1(sc));
          if (sc == SDL_SCANCODE_ESCAPE) escape_pressed_.store(true);
        }
        break;
      }
      case SDL_KEYUP: {
        SDL_Scancode sc = e.key.keysym.scancode;
        if (sc == SDL_SCANCODE_F11 || sc == SDL_SCANCODE_F12) break;
        if (!quit_requested_.load()) keyboard_.store(static_cast<uint8_t>(scan_code_set1(sc) | 0x80));
        break;
      }
      default:
        break;
    }
  }
  if (g_signal.load() != 0 && !quit_requested_.load()) {
    quit_requested_.store(true);
    keyboard_.store(kEscapeMake);
  }
}

void LiveBackend::reset_for_next_show() {
  if (!quit_requested_.load()) keyboard_.store(kEscapeBreak);
}

bool LiveBackend::user_quit() const {
  return quit_requested_.load() || escape_seen_.load();
}

int LiveBackend::run(const std::function<int()>& demo) {
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  struct sigaction old_int {}, old_term {};
  sigaction(SIGINT, &action, &old_int);
  sigaction(SIGTERM, &action, &old_term);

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
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGTERM, &old_term, nullptr);
  int sig = g_signal.load();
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
  if (audio_device_)
    std::fprintf(stderr, "audio buffer: %d frames (%.1f ms)\nlargest offset of the clock from the sound: %.2f ticks\n",
                 audio_buffer_frames_, 1000.0 * audio_buffer_frames_ / XmPlayer::kSampleRate,
                 max_clock_offset_ticks_.load());
  else
    std::fprintf(stderr, "no sound: the clock follows the wall clock\n");
}

void LiveBackend::fatal_exit(const char* text) {
  if (window_) SDL_HideWindow(as_window(window_));
  Backend::fatal_exit(text);
}

// --- music -----------------------------------------------------------------------

void LiveBackend::audio_callback(void* self, uint8_t* stream, int len) {
  auto* backend = static_cast<LiveBackend*>(self);
  int frames = len / 4;
  backend->player_.render(reinterpret_cast<int16_t*>(stream), frames);
  std::lock_guard<std::mutex> lock(backend->audio_clock_mutex_);
  backend->audio_frames_ += frames;
  backend->audio_callback_time_ = Clock::now();
}

void LiveBackend::kit_init() {
  if (!options_.sound || audio_device_) return;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    print_note("no sound (%s); the show runs silently", SDL_GetError());
    return;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = XmPlayer::kSampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = kAudioBufferFrames;
  want.callback = &LiveBackend::audio_callback;
  want.userdata = this;
  const char* device = options_.audio_device.empty() ? nullptr : options_.audio_device.c_str();
  audio_device_ = SDL_OpenAudioDevice(device, 0, &want, &have, 0);
  if (audio_device_ == 0) {
    print_note("cannot open audio device %s%s%s (%s); the show runs silently",
                 device ? "\"" : "", device ? device : "(default)", device ? "\"" : "", SDL_GetError());
    return;
  }
  audio_buffer_frames_ = have.samples;
  print_detail("sound: audio device %s (%s driver), %d Hz, buffer of %d frames (%.1f ms)",
               device ? device : "(the default)", SDL_GetCurrentAudioDriver(), have.freq, have.samples,
               1000.0 * have.samples / have.freq);
}

MusicHandle LiveBackend::load_module(const char* name) {
  std::vector<uint8_t> bytes;
  std::string where, error;
  if (!read_data_file(name, &bytes, &where, &error)) {
    print_note("no music (%s: %s); the show runs silently", name, error.c_str());
    return MusicHandle{};
  }
  if (audio_device_) SDL_LockAudioDevice(audio_device_);
  bool ok = player_.load(bytes, &error);
  if (audio_device_) SDL_UnlockAudioDevice(audio_device_);
  if (!ok) {
    print_note("no music (%s: %s); the show runs silently", where.c_str(), error.c_str());
    return MusicHandle{};
  }
  print_detail("music: %s", where.c_str());
  module_loaded_ = true;
  return MusicHandle{1};
}

bool LiveBackend::start_module(MusicHandle handle) {
  if (!handle.loaded() || !module_loaded_) return false;
  volume_ = 128;
  if (!audio_device_) return false;  // no sound chosen: the show runs silently
  SDL_LockAudioDevice(audio_device_);
  bool ok = player_.start();
  {
    std::lock_guard<std::mutex> lock(audio_clock_mutex_);
    audio_frames_ = 0;
    audio_callback_time_ = Clock::now();
  }
  SDL_UnlockAudioDevice(audio_device_);
  audio_clock_running_.store(ok);
  SDL_PauseAudioDevice(audio_device_, 0);
  return ok;
}

void LiveBackend::position_music(int32_t ticks) {
  if (!audio_device_ || ticks <= 0) return;
  // libxmp seeks only to the start of an order, so the music is rendered
  // ahead and the samples dropped.
  auto frames = static_cast<int64_t>(std::llround(ticks * XmPlayer::kSampleRate / kTicksPerSecond));
  SDL_LockAudioDevice(audio_device_);
  player_.skip(frames);
  {
    std::lock_guard<std::mutex> lock(audio_clock_mutex_);
    audio_frames_ = 0;
    audio_callback_time_ = Clock::now();
  }
  SDL_UnlockAudioDevice(audio_device_);
}

void LiveBackend::set_music_volume(uint8_t v) {
  Backend::set_music_volume(v);
  if (!audio_device_) return;
  SDL_LockAudioDevice(audio_device_);
  player_.set_volume(v);
  SDL_UnlockAudioDevice(audio_device_);
}

void LiveBackend::stop_music() {
  audio_clock_running_.store(false);
  if (!audio_device_) return;
  // Silence the device before the module goes.
  SDL_PauseAudioDevice(audio_device_, 1);
  SDL_LockAudioDevice(audio_device_);
  player_.stop();
  SDL_UnlockAudioDevice(audio_device_);
}

void LiveBackend::free_module(MusicHandle handle) {
  if (!handle.loaded() || !module_loaded_) return;
  if (audio_device_) SDL_LockAudioDevice(audio_device_);
  player_.release();
  module_loaded_ = false;
  if (audio_device_) SDL_UnlockAudioDevice(audio_device_);
}
