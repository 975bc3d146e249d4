#include "platform/live/live_backend.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

SDL_Window* as_window(void* p) { return static_cast<SDL_Window*>(p); }
SDL_Renderer* as_renderer(void* p) { return static_cast<SDL_Renderer*>(p); }
SDL_Texture* as_texture(void* p) { return static_cast<SDL_Texture*>(p); }

// The share of each 70 Hz period during which the virtual retrace is active.
constexpr auto kRetraceLength = std::chrono::microseconds(1200);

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

LiveBackend::LiveBackend(const LiveOptions& options)
    : options_(options),
      period_(std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double>(17045.0 / 1193182.0))),
      clock_origin_(Clock::now()) {}

LiveBackend::~LiveBackend() {
  stop_timer();
  if (audio_device_) SDL_CloseAudioDevice(audio_device_);
  player_.release();
  if (texture_) SDL_DestroyTexture(as_texture(texture_));
  if (renderer_) SDL_DestroyRenderer(as_renderer(renderer_));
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
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) {
    *error = std::string("cannot draw into the window (") + SDL_GetError() + ")";
    return false;
  }
  renderer_ = renderer;
  SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_STREAMING, 320, 200);
  if (!texture) {
    *error = std::string("cannot draw into the window (") + SDL_GetError() + ")";
    return false;
  }
  texture_ = texture;
  SDL_ShowCursor(options_.fullscreen ? SDL_DISABLE : SDL_ENABLE);
  present_latest();
  return true;
}

// --- the clock and the virtual retrace ------------------------------------------

int64_t LiveBackend::period_index(Clock::time_point t) const {
  return (t - clock_origin_) / period_;
}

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

void LiveBackend::install_timer_callback(TimerRoutine routine, uint32_t) {
  stop_timer();
  clock_origin_ = Clock::now();
  last_frame_period_ = -1;
  timer_routine_ = routine;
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
  // Absolute deadlines: a late wake-up is caught up, never accumulated.
  int64_t n = 1;
  std::unique_lock<std::mutex> lock(timer_mutex_);
  while (!timer_stop_) {
    if (timer_cv_.wait_until(lock, period_start(n), [this] { return timer_stop_; })) break;
    while (Clock::now() >= period_start(n)) {
      timer_routine_();
      ++n;
    }
  }
}

// --- frames ------------------------------------------------------------------------

void LiveBackend::frame_complete() {
  {
    std::lock_guard<std::mutex> lock(frame_mutex_);
    std::memcpy(published_, vga_.data(), sizeof published_);
    std::memcpy(published_dac_, dac_.colours.data(), sizeof published_dac_);
    ++published_seq_;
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

void LiveBackend::present_latest() {
  static uint8_t frame[64000];
  static uint8_t dac[768];
  {
    std::lock_guard<std::mutex> lock(frame_mutex_);
    std::memcpy(frame, published_, sizeof frame);
    std::memcpy(dac, published_dac_, sizeof dac);
    presented_seq_ = published_seq_;
  }
  uint32_t argb[256];
  for (int i = 0; i < 256; ++i) {
    uint32_t r = (dac[i * 3] << 2) | (dac[i * 3] >> 4);
    uint32_t g = (dac[i * 3 + 1] << 2) | (dac[i * 3 + 1] >> 4);
    uint32_t b = (dac[i * 3 + 2] << 2) | (dac[i * 3 + 2] >> 4);
    argb[i] = 0xFF000000u | (r << 16) | (g << 8) | b;
  }
  void* pixels;
  int pitch;
  SDL_Texture* texture = as_texture(texture_);
  if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
    for (int y = 0; y < 200; ++y) {
      uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
      const uint8_t* src = frame + y * 320;
      for (int x = 0; x < 320; ++x) row[x] = argb[src[x]];
    }
    SDL_UnlockTexture(texture);
  }
  SDL_Renderer* renderer = as_renderer(renderer_);
  int out_w, out_h;
  SDL_GetRendererOutputSize(renderer, &out_w, &out_h);
  // 320x200 shown at 4:3 (each pixel 1.2 times as tall as wide), letterboxed.
  SDL_Rect dst;
  if (out_w * 3 > out_h * 4) {
    dst.h = out_h;
    dst.w = out_h * 4 / 3;
  } else {
    dst.w = out_w;
    dst.h = out_w * 3 / 4;
  }
  dst.x = (out_w - dst.w) / 2;
  dst.y = (out_h - dst.h) / 2;
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, &dst);
  SDL_RenderPresent(renderer);
}

void LiveBackend::handle_events() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        quit_requested_.store(true);
        keyboard_.store(kEscapeMake);
        break;
      case SDL_KEYDOWN:
        if (!e.key.repeat || e.key.keysym.scancode == SDL_SCANCODE_ESCAPE)
          keyboard_.store(scan_code_set1(e.key.keysym.scancode));
        break;
      case SDL_KEYUP:
        if (!quit_requested_.load())
          keyboard_.store(static_cast<uint8_t>(scan_code_set1(e.key.keysym.scancode) | 0x80));
        break;
      default:
        break;
    }
  }
}

int LiveBackend::run(const std::function<int()>& demo) {
  int exit_code = 0;
  std::thread demo_thread([&] {
    try {
      exit_code = demo();
    } catch (const ProgramExit& e) {
      exit_code = e.code;
    }
    demo_done_.store(true);
  });
  while (!demo_done_.load()) {
    handle_events();
    bool fresh;
    {
      std::lock_guard<std::mutex> lock(frame_mutex_);
      fresh = published_seq_ != presented_seq_;
    }
    if (fresh) {
      present_latest();  // blocks until the display's refresh (vsync)
    } else {
      SDL_Delay(1);
    }
  }
  demo_thread.join();
  return exit_code;
}

void LiveBackend::fatal_exit(const char* text) {
  if (window_) SDL_HideWindow(as_window(window_));
  Backend::fatal_exit(text);
}

// --- music -----------------------------------------------------------------------

void LiveBackend::audio_callback(void* self, uint8_t* stream, int len) {
  auto* backend = static_cast<LiveBackend*>(self);
  backend->player_.render(reinterpret_cast<int16_t*>(stream), len / 4);
}

void LiveBackend::kit_init() {
  if (!options_.sound) return;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "moonlark: no sound (%s); the show runs silently\n", SDL_GetError());
    return;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = XmPlayer::kSampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &LiveBackend::audio_callback;
  want.userdata = this;
  const char* device = options_.audio_device.empty() ? nullptr : options_.audio_device.c_str();
  audio_device_ = SDL_OpenAudioDevice(device, 0, &want, &have, 0);
  if (audio_device_ == 0) {
    std::fprintf(stderr, "moonlark: cannot open audio device %s%s%s (%s); the show runs silently\n",
                 device ? "\"" : "", device ? device : "(default)", device ? "\"" : "", SDL_GetError());
  }
}

MusicHandle LiveBackend::load_module(const char* name) {
  std::vector<uint8_t> bytes;
  std::string where, error;
  if (!read_data_file(name, &bytes, &where, &error)) {
    std::fprintf(stderr, "moonlark: no music (%s: %s); the show runs silently\n", name, error.c_str());
    return MusicHandle{};
  }
  if (!player_.load(bytes, &error)) {
    std::fprintf(stderr, "moonlark: no music (%s: %s); the show runs silently\n", where.c_str(), error.c_str());
    return MusicHandle{};
  }
  module_loaded_ = true;
  return MusicHandle{1};
}

bool LiveBackend::start_module(MusicHandle handle) {
  if (!handle.loaded() || !module_loaded_) return false;
  volume_ = 128;
  if (!audio_device_) return false;  // no sound chosen: the show runs silently
  SDL_LockAudioDevice(audio_device_);
  bool ok = player_.start();
  SDL_UnlockAudioDevice(audio_device_);
  SDL_PauseAudioDevice(audio_device_, 0);
  return ok;
}

void LiveBackend::set_music_volume(uint8_t v) {
  Backend::set_music_volume(v);
  if (!audio_device_) return;
  SDL_LockAudioDevice(audio_device_);
  player_.set_volume(v);
  SDL_UnlockAudioDevice(audio_device_);
}

void LiveBackend::stop_music() {
  if (!audio_device_) return;
  // Silence the device before the module goes.
  SDL_PauseAudioDevice(audio_device_, 1);
  SDL_LockAudioDevice(audio_device_);
  player_.stop();
  SDL_UnlockAudioDevice(audio_device_);
}

void LiveBackend::position_music(int32_t ticks) {
  if (!audio_device_ || ticks <= 0) return;
  // libxmp seeks only to the start of an order, so the music is rendered
  // ahead and the samples dropped.
  auto frames = static_cast<int64_t>(std::llround(ticks * 44100.0 * 17045.0 / 1193182.0));
  SDL_LockAudioDevice(audio_device_);
  player_.skip(frames);
  SDL_UnlockAudioDevice(audio_device_);
}

void LiveBackend::free_module(MusicHandle handle) {
  if (!handle.loaded() || !module_loaded_) return;
  if (audio_device_) SDL_LockAudioDevice(audio_device_);
  player_.release();
  module_loaded_ = false;
  if (audio_device_) SDL_UnlockAudioDevice(audio_device_);
}
