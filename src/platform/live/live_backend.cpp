#include "platform/live/live_backend.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <exception>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/files.h"
#include "platform/io/screenshot.h"
#include "platform/messages.h"
#include "platform/process.h"

namespace {

SDL_Window* as_window(void* p) { return static_cast<SDL_Window*>(p); }

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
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
  if (!presenter_.open(window, error)) return false;
  presenter_.set_filter(options_.filter);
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
  mailbox_.publish(vga_.data(), dac_.colours.data(), viewer_.position());
  frames_drawn_.fetch_add(1);
  if (audio_.clock_running() && !clock_.held()) {
    // How far the picture's clock is from the sound it goes with.
    double offset = std::fabs(audio_.played_ticks(Clock::now()) - static_cast<double>(clock_.ticks_fired()));
    if (offset > max_clock_offset_ticks_.load()) max_clock_offset_ticks_.store(offset);
  }
  input_.frame_complete();
  // Paused: the clock and the sound stop, and the demo waits here, the frame
  // on screen, until the viewer resumes, seeks, steps or quits.
  if (viewer_.paused() && !viewer_.seek_pending() && !input_.user_quit()) {
    hold_clock();
    viewer_.wait_while_paused([this] { return input_.user_quit(); });
  }
  if (clock_.held() && !viewer_.paused() && !viewer_.seek_pending()) {
    resume_after_pause();
    return;
  }
  if (!options_.unthrottled && !clock_.held()) clock_.hold_to_one_frame_per_period();
}

void LiveBackend::hold_clock() {
  clock_.hold();
  audio_.pause();
}

void LiveBackend::resume_clock(int64_t frame) {
  audio_.seek(frame);
  if (viewer_.paused()) return;  // held until the viewer resumes
  audio_.resume();
  clock_.resume();
}

void LiveBackend::resume_after_pause() {
  // Ticks that fired between the frame and the pause count: the music goes
  // on from where the clock stands.
  int64_t frame = viewer_.position() + (clock_ticks() - viewer_.ticks_at_position());
  resume_clock(frame < 0 ? 0 : frame);
}

void LiveBackend::describe_show(const ChapterMark* chapters, size_t count, int64_t frames) {
  std::lock_guard<std::mutex> lock(outline_mutex_);
  outline_ = ShowOutline{};
  for (size_t i = 0; i < count; ++i) {
    outline_.titles.emplace_back(chapters[i].title);
    outline_.starts.push_back(chapters[i].first_frame);
  }
  outline_.frames = frames;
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
  std::vector<std::string> names;
  std::string dir = options_.screenshot_dir;
  if (dir.empty()) dir = options_.default_screenshot_dir ? options_.default_screenshot_dir(&error) : ".";
  // The folder and its parents are made when missing, as the user may name one.
  if (!dir.empty() && make_parent_directories(dir + "/.", &error))
    names = write_screenshot(dir, shot.pixels, dac, std::time(nullptr), &error);
  // The overlay says where the shot went (or why it did not).
  if (names.size() == 2) {
    const bool printed = std::printf("screenshot: %s %s\n", names[0].c_str(), names[1].c_str()) > 0 &&
                         std::fflush(stdout) == 0;
    if (!printed) {
      std::fprintf(stderr, "moonlark: screenshot saved as %s and %s, but its name could not be printed (%s)\n",
                   names[0].c_str(), names[1].c_str(), std::strerror(errno));
      std::clearerr(stdout);
    }
    overlay_note_ = "screenshot: " + names[0];
  } else {
    std::fprintf(stderr, "moonlark: screenshot failed: %s\n", error.c_str());
    overlay_note_ = "screenshot failed: " + error;
  }
  overlay_note_until_ms_ = ms_since(run_start_) + 3000;
  show_overlay(3);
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
        } else {
          handle_viewer_key(sc, (e.key.keysym.mod & KMOD_SHIFT) != 0, e.key.repeat != 0);
          if (!e.key.repeat) input_.key_down(sc);
        }
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) handle_mouse(e.button.x, e.button.y, true, false);
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT) dragging_ = false;
        break;
      case SDL_MOUSEMOTION:
        handle_mouse(e.motion.x, e.motion.y, (e.motion.state & SDL_BUTTON_LMASK) != 0, true);
        break;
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
  if (input_.user_quit()) viewer_.wake();  // a paused show ends too
}

void LiveBackend::show_overlay(double seconds) {
  double until = ms_since(run_start_) + seconds * 1000;
  if (until > overlay_until_ms_) overlay_until_ms_ = until;
  redraw_needed_ = true;
}

void LiveBackend::handle_viewer_key(int sc, bool shift, bool repeat) {
  ShowOutline outline;
  {
    std::lock_guard<std::mutex> lock(outline_mutex_);
    outline = outline_;
  }
  if (outline.frames == 0) return;  // before the show starts
  ViewerAction action = viewer_key_action(sc, shift, viewer_.seek_base(), outline);
  bool held_keys_repeat = action.command == ViewerCommand::kSeek || action.command == ViewerCommand::kStep ||
                          action.command == ViewerCommand::kVolumeDown || action.command == ViewerCommand::kVolumeUp;
  if (repeat && !held_keys_repeat) return;
  switch (action.command) {
    case ViewerCommand::kNone: return;
    case ViewerCommand::kTogglePause:
      viewer_.set_paused(!viewer_.paused());
      show_overlay(2);
      break;
    case ViewerCommand::kSeek:
      viewer_.request_seek(action.frame, false);
      show_overlay(2);
      break;
    case ViewerCommand::kStep:
      viewer_.set_paused(true);
      viewer_.request_seek(action.frame, true);
      show_overlay(2);
      break;
    case ViewerCommand::kQuit:
      input_.request_quit();
      viewer_.wake();
      break;
    case ViewerCommand::kShowOverlay: show_overlay(3); break;
    case ViewerCommand::kToggleMute:
      viewer_muted_ = !viewer_muted_;
      audio_.set_viewer_volume(viewer_volume_, viewer_muted_);
      show_overlay(2);
      break;
    case ViewerCommand::kVolumeDown:
    case ViewerCommand::kVolumeUp:
      viewer_volume_ += action.command == ViewerCommand::kVolumeUp ? 10 : -10;
      viewer_volume_ = viewer_volume_ < 0 ? 0 : viewer_volume_ > 100 ? 100 : viewer_volume_;
      viewer_muted_ = false;
      audio_.set_viewer_volume(viewer_volume_, viewer_muted_);
      show_overlay(2);
      break;
  }
}

void LiveBackend::handle_mouse(int x, int y, bool pressed, bool moved) {
  if (moved) show_overlay(2);
  int out_w, out_h, win_w, win_h;
  presenter_.output_size(&out_w, &out_h);
  SDL_GetWindowSize(as_window(window_), &win_w, &win_h);
  if (win_w <= 0 || win_h <= 0) return;
  // Events come in window units; the overlay is laid out in output pixels.
  int px = static_cast<int>(static_cast<int64_t>(x) * out_w / win_w);
  int py = static_cast<int>(static_cast<int64_t>(y) * out_h / win_h);
  OverlayLayout l = overlay_layout(out_w, out_h);
  bool on_bar = px >= l.bar.x && px < l.bar.x + l.bar.w && py >= l.bar.y - 2 * l.margin &&
                py < l.bar.y + l.bar.h + l.margin;
  if (!pressed) return;
  if (!moved && on_bar) dragging_ = true;
  if (!dragging_) return;
  ShowOutline outline;
  {
    std::lock_guard<std::mutex> lock(outline_mutex_);
    outline = outline_;
  }
  if (outline.frames == 0) return;
  viewer_.request_seek(timeline_frame_at(px, l.bar.x, l.bar.w, outline), false);
}

std::string LiveBackend::overlay_key(const OverlayView* overlay) {
  if (!overlay) return "";
  // What the viewer sees of it: the texts and the opacity in 256 steps.
  return overlay->left + '|' + overlay->title + '|' + overlay->right + '|' +
         std::to_string(std::lround(overlay->opacity * 255));
}

const OverlayView* LiveBackend::overlay_now() {
  double now = ms_since(run_start_);
  double opacity = viewer_.paused() ? 1.0 : overlay_opacity(now, overlay_until_ms_);
  if (opacity <= 0) return nullptr;
  ShowOutline outline;
  {
    std::lock_guard<std::mutex> lock(outline_mutex_);
    outline = outline_;
  }
  if (outline.frames == 0) return nullptr;
  auto time_of = [](int64_t frame) {
    // At 70 frames a second, as --start and record --from read a time, to
    // the nearest hundredth, so the time shown reads back as this frame.
    long long hundredths = (static_cast<long long>(frame) * 100 + 35) / 70;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld.%02lld", hundredths / 6000, hundredths / 100 % 60, hundredths % 100);
    return std::string(text);
  };
  overlay_.opacity = opacity;
  overlay_.left = time_of(shown_position_) + " / " + time_of(outline.frames - 1);
  overlay_.title = outline.titles.empty() ? "" : outline.titles[outline.chapter_at(shown_position_)];
  std::string right;
  if (now < overlay_note_until_ms_) right = overlay_note_ + "  ";
  if (viewer_muted_) right += "muted";
  else if (viewer_volume_ != 100) right += "volume " + std::to_string(viewer_volume_) + "%";
  if (viewer_.paused()) right += right.empty() ? "paused" : "  paused";
  overlay_.right = right;
  overlay_.progress = outline.frames > 1 ? static_cast<double>(shown_position_) / (outline.frames - 1) : 0;
  overlay_.marks.clear();
  for (int64_t start : outline.starts)
    if (start > 0) overlay_.marks.push_back(static_cast<double>(start) / (outline.frames - 1));
  return &overlay_;
}

void LiveBackend::reset_for_next_show() { input_.reset_for_next_show(); }

bool LiveBackend::user_quit() const { return input_.user_quit(); }

int LiveBackend::run(const std::function<int()>& demo) {
  input_.watch_signals();

  run_start_ = Clock::now();
  if (options_.paused) viewer_.set_paused(true);
  double cpu_start = process_cpu_seconds();
  int exit_code = 0;
  std::thread demo_thread([&] {
    try {
      exit_code = demo();
    } catch (const ProgramExit& e) {
      exit_code = e.code;
    } catch (const std::exception& e) {
      // Nothing may end the process from this thread: reported, and the
      // window closes as after a failed start.
      std::fprintf(stderr, "moonlark: stopped by an internal failure: %s\n", e.what());
      exit_code = 1;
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
  bool overlay_was_shown = false;
  std::string shown_overlay_key;
  while (!demo_done_.load()) {
    handle_events();
    int64_t position = -1;
    if (mailbox_.take_if_newer(&frame, &seen, &position)) {
      if (position >= 0) shown_position_ = position;
      const OverlayView* overlay = overlay_now();
      // A frame the same as the one on screen (a card held, a still palette)
      // is not drawn again: the window already shows it.
      bool same = shown_valid && std::memcmp(&frame, &shown, sizeof frame) == 0;
      if (!same || redraw_needed_ || overlay || overlay_was_shown) {
        presenter_.present(frame, options_.scale_mode, overlay);  // waits for the refresh (vsync)
        shown_overlay_key = overlay_key(overlay);
        shown = frame;
        shown_valid = true;
        redraw_needed_ = false;
        overlay_was_shown = overlay != nullptr;
      }
      Clock::time_point now = Clock::now();
      viewer_.frame_presented(position, now);
      if (on_present) on_present(frame, position);
      if (frames_presented_ == 0)
        first_frame_ms_ = std::chrono::duration<double, std::milli>(now - run_start_).count();
      else {
        double gap = std::chrono::duration<double, std::milli>(now - last_present).count();
        if (gap > longest_present_gap_ms_) longest_present_gap_ms_ = gap;
      }
      last_present = now;
      ++frames_presented_;
    } else if (shown_valid && (redraw_needed_ || overlay_was_shown)) {
      // The window was exposed or resized, or the overlay changes over a
      // frame that holds (paused, or a card held). An overlay that shows the
      // same as before is not drawn again: a paused show costs nothing.
      const OverlayView* overlay = overlay_now();
      std::string key = overlay_key(overlay);
      if (redraw_needed_ || key != shown_overlay_key) {
        presenter_.present(shown, options_.scale_mode, overlay);
        shown_overlay_key = key;
      } else if (viewer_.paused()) {
        SDL_WaitEventTimeout(nullptr, 50);
      } else {
        SDL_Delay(1);
      }
      redraw_needed_ = false;
      overlay_was_shown = overlay != nullptr;
    } else {
      // Paused with nothing to redraw: wait for input, not a busy poll.
      if (viewer_.paused()) SDL_WaitEventTimeout(nullptr, 50);
      else SDL_Delay(1);
    }
  }
  demo_thread.join();
  run_seconds_ = std::chrono::duration<double>(Clock::now() - run_start_).count();
  cpu_seconds_ = process_cpu_seconds() - cpu_start;
  input_.restore_signals();
  int sig = LiveInput::caught_signal();
  if (sig != 0 && exit_code == 0) return 128 + sig;
  return exit_code;
}

void LiveBackend::print_stats() const {
  LiveViewer::Figures f = viewer_.figures();
  if (f.seeks > 0)
    std::fprintf(stderr, "seeks: %d, key to new frame on screen: %.1f ms on average, %.1f ms at most\n", f.seeks,
                 f.total_seek_ms / f.seeks, f.longest_seek_ms);
  if (f.steps > 0)
    std::fprintf(stderr, "frame steps: %d, key to new frame on screen: %.1f ms on average, %.1f ms at most\n",
                 f.steps, f.total_step_ms / f.steps, f.longest_step_ms);
  if (f.pauses > 0) std::fprintf(stderr, "pauses: %d\n", f.pauses);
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
