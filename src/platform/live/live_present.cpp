#include "platform/live/live_backend.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>
#include <thread>

#include "platform/process.h"
#include "viewer/frame_blend.h"

namespace {

// How long the presenter waits for the frame of the tick that fired last: a
// scene draws in a few milliseconds, and a refresh is not missed for it.
constexpr std::chrono::microseconds kLongestWaitForTick{4000};

}  // namespace

// The present loop on the main thread: the demo runs on its own thread, and
// this one handles the events and shows each new frame with the overlay the
// viewer core describes; the --stats figures are kept here.

void LiveBackend::reset_for_next_show() { input_.reset_for_next_show(); }

bool LiveBackend::user_quit() const { return input_.user_quit(); }

std::string LiveBackend::overlay_key(const OverlayView& overlay) {
  if (overlay.opacity <= 0) return "";
  // What the viewer sees of it: the texts, the progress and the opacity in 256 steps.
  std::string key;
  for (const OverlayField* f :
       {&overlay.time, &overlay.title, &overlay.note, &overlay.volume, &overlay.state, &overlay.view})
    key += (f->empty() ? std::string() : f->forms[0]) + '|';
  key += std::to_string(overlay.keys.size()) + '|';
  return key + std::to_string(std::lround(overlay.progress * 1e6)) + '|' +
         std::to_string(std::lround(overlay.opacity * 255));
}

OverlayView LiveBackend::overlay_now() {
  sync_outline();
  OverlayView overlay = viewer_core_.overlay(now_ms(), shown_position_, viewer_.paused());
  // The window's lettering has one byte a character: the caption's dash is
  // lettered as a hyphen.
  for (std::string& form : overlay.view.forms)
    for (size_t at; (at = form.find("\u2014")) != std::string::npos;) form.replace(at, 3, "-");
  return overlay;
}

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
  update_view_request();
  // The newest frame taken and the one before it (blending mixes the two):
  // a frame is taken into the spare and the two swap, so nothing is copied.
  FrameImage* latest = frame_.get();
  FrameImage* before = spare_.get();
  FrameClock latest_clock, before_clock;
  FrameImage& shown = *shown_;
  Clock::time_point last_present = Clock::now();
  bool shown_valid = false;
  bool overlay_was_shown = false;
  std::string shown_overlay_key;
  while (!demo_done_.load()) {
    handle_events();
    // A tick that has fired is drawn within a few milliseconds: the
    // presenter waits for its frame rather than show the tick before again
    // and step over this one at the next refresh.
    if (!viewer_.holding() && !clock_.held()) {
      const int64_t fired = clock_.ticks_fired();
      if (fired > 0) mailbox_.wait_for_tick(fired, clock_.run(), kLongestWaitForTick);
    }
    int64_t position = -1;
    FrameClock frame_clock;
    const bool taken = mailbox_.take_if_newer(before, &frame_seen_, &position, &frame_clock, &view_taken_);
    if (taken) {
      std::swap(latest, before);
      before_clock = latest_clock;
      latest_clock = frame_clock;
    }
    // A view shows instead of the picture: nothing to blend then.
    const Blending blending = view_taken_.empty() && view_shown_.empty()
                                  ? blending_now(latest_clock, before_clock, last_present)
                                  : Blending{};
    if (taken) {
      const FrameImage& frame = *latest;
      if (position >= 0) shown_position_ = position;
      const OverlayView overlay = overlay_now();
      const bool with_overlay = overlay.opacity > 0;
      // A frame the same as the one on screen (a card held, a still palette)
      // is not drawn again: the window already shows it.
      bool same = shown_valid && std::memcmp(&frame, &shown, sizeof frame) == 0 && view_taken_.empty() &&
                  view_shown_.empty();
      if (!same || redraw_needed_ || with_overlay || overlay_was_shown || blending.on) {
        presenter_.present(frame, options_.scale_mode, with_overlay ? &overlay : nullptr,
                           view_taken_.empty() ? nullptr : &view_taken_,  // waits for vsync
                           blending.on ? before : nullptr, blending.weight);
        shown_overlay_key = overlay_key(overlay);
        shown = frame;
        std::swap(view_shown_, view_taken_);
        shown_valid = true;
        redraw_needed_ = false;
        overlay_was_shown = with_overlay;
        overlay_on_screen_.store(with_overlay);
      }
      Clock::time_point now = Clock::now();
      note_pacing(frame_clock, now);
      viewer_.frame_presented(position, now);
      if (on_present) on_present(frame, position);
      if (on_present_view) on_present_view(view_shown_, position);
      if (frames_presented_ == 0)
        first_frame_ms_ = std::chrono::duration<double, std::milli>(now - run_start_).count();
      else {
        double gap = std::chrono::duration<double, std::milli>(now - last_present).count();
        if (gap > longest_present_gap_ms_) longest_present_gap_ms_ = gap;
      }
      last_present = now;
      ++frames_presented_;
    } else if (blending.on && shown_valid && Clock::now() - last_present >= blending.every) {
      // Blending: a refresh without a new frame still moves the mix on.
      const OverlayView overlay = overlay_now();
      presenter_.present(*latest, options_.scale_mode, overlay.opacity > 0 ? &overlay : nullptr, nullptr, before,
                         blending.weight);
      last_present = Clock::now();
    } else if (shown_valid && (redraw_needed_ || overlay_was_shown)) {
      // The window was exposed or resized, or the overlay changes over a
      // frame that holds (paused, or a card held). An overlay that shows the
      // same as before is not drawn again: a paused show costs nothing.
      const OverlayView overlay = overlay_now();
      std::string key = overlay_key(overlay);
      if (redraw_needed_ || key != shown_overlay_key) {
        presenter_.present(shown, options_.scale_mode, overlay.opacity > 0 ? &overlay : nullptr,
                           view_shown_.empty() ? nullptr : &view_shown_);
        shown_overlay_key = key;
      } else if (viewer_.holding()) {
        SDL_WaitEventTimeout(nullptr, 50);
      } else {
        SDL_Delay(1);
      }
      redraw_needed_ = false;
      overlay_was_shown = overlay.opacity > 0;
      overlay_on_screen_.store(overlay_was_shown);
    } else {
      // Paused with nothing to redraw: wait for input, not a busy poll.
      if (viewer_.holding()) SDL_WaitEventTimeout(nullptr, 50);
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

double LiveBackend::refresh_period() {
  if (refresh_period_ <= 0) {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(static_cast<SDL_Window*>(window_));
    refresh_hz_ = SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 ? mode.refresh_rate : 0;
    refresh_period_ = refresh_hz_ > 0 ? 1.0 / refresh_hz_ : 1.0 / 60;
  }
  return refresh_period_;
}

LiveBackend::Blending LiveBackend::blending_now(const FrameClock& latest, const FrameClock& before,
                                                Clock::time_point last_present) {
  Blending b;
  // Only while playing, on a display that is no multiple of 70 Hz, and
  // between two frames of consecutive ticks of one run of the clock (not
  // across a seek or a pause).
  if (!options_.blend || viewer_.holding() || clock_.held() || !blending_helps(1.0 / refresh_period())) return b;
  if (latest.tick < 1 || latest.run != before.run || before.tick != latest.tick - 1) return b;
  const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(refresh_period()));
  b.every = period * 3 / 4;
  // The refresh this presentation goes up at: one period after the last
  // (a present waits for the refresh and returns just after it), or now.
  const Clock::time_point seen = std::max(Clock::now(), last_present + period);
  // A frame still being drawn for the tick that fired last: the newest
  // frame shows whole.
  b.weight = clock_.run() == latest.run && clock_.ticks_fired() == latest.tick
                 ? blend_weight(std::chrono::duration<double>(seen - clock_.last_fire_time()).count())
                 : 1.0;
  b.on = b.weight < 1.0;
  return b;
}

void LiveBackend::note_pacing(const FrameClock& clock, Clock::time_point presented) {
  refresh_period();
  // A held clock (paused, a seek on its way) is no pacing; a new run of the
  // clock (a seek, a resume) starts the figures' comparison afresh.
  if (clock.tick < 0 || viewer_.holding()) {
    pacing_.break_run();
    return;
  }
  if (clock.run != pacing_run_) {
    pacing_run_ = clock.run;
    pacing_.break_run();
  }
  const double t = std::chrono::duration<double>(presented - run_start_).count();
  std::optional<double> heard;
  // The sound's position in the same run: ticks played since the clock's
  // start or resume, as the ticks fired count.
  if (audio_.clock_running() && clock_.run() == clock.run) heard = audio_.played_ticks(presented) + 0.5;
  // Without vsync each presentation is a refresh of its own (a variable
  // refresh display follows them): none are counted between.
  pacing_.refresh(t, clock.tick, heard, presenter_.vsync() ? refresh_period_ : 0);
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
  const PacingFigures& p = pacing_.figures();
  std::fprintf(stderr,
               "refreshes while playing: %lld, %lld showing a tick again, %lld stepping over one or more\n"
               "largest gap between refreshes: %.1f ms\n",
               static_cast<long long>(p.refreshes), static_cast<long long>(p.repeats),
               static_cast<long long>(p.skips), p.largest_gap_ms);
  if (!presenter_.vsync())
    std::fprintf(stderr, "presented without vsync: each presentation counted as a refresh\n");
  else if (refresh_hz_ > 0) std::fprintf(stderr, "display refresh: %d Hz\n", refresh_hz_);
  else std::fprintf(stderr, "display refresh: not known (taken as 60 Hz)\n");
  const std::string per_tick = ticks_by_refreshes_text(p);
  if (!per_tick.empty()) std::fprintf(stderr, "%s\n", per_tick.c_str());
  if (audio_.device_open() && p.audio_compared)
    std::fprintf(stderr, "largest distance of the tick shown from the sound: %.2f ticks\n",
                 p.largest_audio_distance);
  if (audio_.device_open())
    std::fprintf(stderr, "audio buffer: %d frames (%.1f ms)\nlargest offset of the clock from the sound: %.2f ticks\n",
                 audio_.buffer_frames(), 1000.0 * audio_.buffer_frames() / XmPlayer::kSampleRate,
                 max_clock_offset_ticks_.load());
  else
    std::fprintf(stderr, "no sound: the clock follows the wall clock\n");
}
