#include "platform/live/live_backend.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/live/library_messages.h"
#include "platform/messages.h"

// The window: opening it on a display that shows it, its size and
// fullscreen, and hiding it before a fatal message.

namespace {

SDL_Window* as_window(void* p) { return static_cast<SDL_Window*>(p); }

// The smallest window the overlay's lines of text fit in whole.
constexpr int kMinimumWidth = 320;
constexpr int kMinimumHeight = 240;

}  // namespace

LiveBackend::LiveBackend(const LiveOptions& options)
    : options_(options), run_start_(Clock::now()) {}

// Order matters: the clock and the sound stop first, the presenter closes before the window it was
// opened on is destroyed, and SDL itself goes last.
LiveBackend::~LiveBackend() {
  clock_.stop();
  audio_.close();
  presenter_.close();
  if (window_) SDL_DestroyWindow(as_window(window_));
  SDL_Quit();
}

bool LiveBackend::list_audio_devices(std::string* error) {
  route_library_messages();
  if (SDL_Init(SDL_INIT_AUDIO) != 0) {
    *error = SDL_GetError();
    return false;
  }
  int n = SDL_GetNumAudioDevices(0);
  for (int i = 0; i < n; ++i) std::printf("%s\n", SDL_GetAudioDeviceName(i, 0));
  // An empty list would read as a failure to run.
  if (n <= 0) print_note("no audio outputs found (%s driver)", SDL_GetCurrentAudioDriver());
  SDL_Quit();
  return true;
}

bool LiveBackend::open(std::string* error) {
  // Signals end the show through the same path as Escape; SDL's own handlers
  // would only post a quit event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  route_library_messages();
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
  int scale = options_.scale < 1 ? 1 : options_.scale;
  // A window larger than the screen would open partly off it: the largest
  // whole scale that fits the display's usable area (without the panels).
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    int fits = std::min(usable.w / 320, usable.h / 240);
    if (fits < 1) fits = 1;
    if (scale > fits) {
      print_note("--scale %d (%dx%d) does not fit the display's usable area (%dx%d); the window opens at "
                 "--scale %d (%dx%d)",
                 scale, 320 * scale, 240 * scale, usable.w, usable.h, fits, 320 * fits, 240 * fits);
      scale = fits;
    }
  }
  SDL_Window* window = SDL_CreateWindow("Moonlark", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        320 * scale, 240 * scale, flags);
  if (!window) {
    *error = std::string("no display available (") + SDL_GetError() + ")";
    return false;
  }
  window_ = window;
  SDL_SetWindowMinimumSize(window, kMinimumWidth, kMinimumHeight);
  // Fullscreen once the window is there: the mode it takes is chosen for
  // the display the window is on.
  if (options_.fullscreen) set_fullscreen(true);
  if (!presenter_.open(window, options_.vsync, error)) return false;
  presenter_.set_filter(options_.filter);
  SDL_ShowCursor(options_.fullscreen ? SDL_DISABLE : SDL_ENABLE);
  FrameImage black{};
  presenter_.present(black, options_.scale_mode);
  return true;
}

void LiveBackend::toggle_fullscreen() {
  set_fullscreen((SDL_GetWindowFlags(as_window(window_)) & SDL_WINDOW_FULLSCREEN) == 0);
}

bool LiveBackend::set_fullscreen(bool on) {
  SDL_Window* window = as_window(window_);
  Uint32 how = 0;
  if (on) {
    how = SDL_WINDOW_FULLSCREEN_DESKTOP;
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window));
    SDL_DisplayMode desktop{};
    if (options_.display_rate == DisplayRate::kAuto && SDL_GetDesktopDisplayMode(display, &desktop) == 0) {
      std::vector<ScreenMode> modes;
      for (int i = 0, n = SDL_GetNumDisplayModes(display); i < n; ++i) {
        SDL_DisplayMode m{};
        if (SDL_GetDisplayMode(display, i, &m) == 0) modes.push_back({m.w, m.h, m.refresh_rate, m.format});
      }
      const std::optional<ScreenMode> fit =
          fitting_mode(modes, {desktop.w, desktop.h, desktop.refresh_rate, desktop.format});
      SDL_DisplayMode mode{};
      if (fit) mode = SDL_DisplayMode{fit->format, fit->w, fit->h, fit->refresh_hz, nullptr};
      // A mode of its own is exclusive fullscreen; SDL gives the desktop
      // its mode back when the window leaves it.
      if (fit && SDL_SetWindowDisplayMode(window, &mode) == 0) {
        how = SDL_WINDOW_FULLSCREEN;
        print_detail("fullscreen at %dx%d, %d Hz (the desktop's mode: %d Hz)", fit->w, fit->h, fit->refresh_hz,
                     desktop.refresh_rate);
      }
    }
  }
  if (SDL_SetWindowFullscreen(window, how) != 0) {
    if (how != SDL_WINDOW_FULLSCREEN || SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
      return false;
  }
  SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
  fullscreen_.store(on);
  // The display's refresh rate may have changed with the mode.
  refresh_period_ = 0;
  return true;
}

void LiveBackend::fatal_exit(const char* text) {
  if (window_) SDL_HideWindow(as_window(window_));
  Backend::fatal_exit(text);
}
