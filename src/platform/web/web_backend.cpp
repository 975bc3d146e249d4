#include "platform/web/web_backend.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/web/page.h"
#include "viewer/viewer_rules.h"

namespace {

// Without a report from the audio worklet this long after the clock starts
// waiting for one, the page has no working audio output and the clock falls
// back to the wall clock.
constexpr double kAudioGraceMs = 1000.0;
// How far the music is rendered ahead of what is heard: enough for a slow
// animation frame, little enough that the end card's fade of the music
// volume is heard with its picture.
constexpr int64_t kLeadFrames = XmPlayer::kSampleRate * 12 / 100;
constexpr int kChunkFrames = 2048;
// Once the sound output runs after a bridge, the picture runs at this share
// of real time until the sound's position reaches it: the sound starts a few
// milliseconds behind (the output's start-up), and at 90 % speed the picture
// waits for it over a fraction of a second instead of standing still.
constexpr double kCatchUpRate = 0.9;
// A paused show looks at the viewer's controls at least this often.
constexpr double kPausedWaitMs = 500.0;

// The page's music player and the name of the file it holds loaded ("" for
// none): it outlives each show's backend, so the music can be loaded before
// the click that starts a show.
struct PageMusic {
  XmPlayer player;
  std::string name;
};
PageMusic& page_music() {
  static PageMusic music;
  return music;
}

int64_t music_frame_of(int64_t show_frame) {
  return static_cast<int64_t>(std::llround(static_cast<double>(show_frame) * XmPlayer::kSampleRate /
                                           kTicksPerSecond));
}

}  // namespace

void frame_to_rgba(const uint8_t* frame, const Dac& dac, uint8_t* rgba) {
  uint32_t colour[256];
  for (int i = 0; i < 256; ++i) {
    uint32_t r = dac_to_rgb8(dac.colours[i * 3]);
    uint32_t g = dac_to_rgb8(dac.colours[i * 3 + 1]);
    uint32_t b = dac_to_rgb8(dac.colours[i * 3 + 2]);
    colour[i] = r | (g << 8) | (b << 16) | 0xFF000000u;  // bytes r, g, b, a in memory
  }
  auto* out = reinterpret_cast<uint32_t*>(rgba);
  for (int i = 0; i < 64000; ++i) out[i] = colour[frame[i]];
}

WebBackend::WebBackend(bool sound) : sound_(sound), player_(page_music().player) {}

WebBackend::~WebBackend() { page_audio_stop(); }

// --- the clock ------------------------------------------------------------------

bool WebBackend::follow_audio() {
  if (!audio_clock_) return true;
  const double now_ms = page_now_ms();
  double heard = page_audio_position();
  // Until its first sample is heard (the output's latency after the first
  // report) the stream stands at 0, and so does the clock.
  if (heard <= 0 && !audio_reported_) heard = -1;
  if (heard < 0) {
    // A stream that reported once and is silent now (its context resuming)
    // is gone on from by the wall clock until its reports come again.
    if (audio_reported_) return true;
    pacer_.restart(now_ms / 1000.0, 0.0);
    if (now_ms - waiting_since_ < kAudioGraceMs) return false;  // the first report is on its way
    audio_clock_ = false;
    std::printf("moonlark: the audio output does not run; the clock follows the wall clock\n");
    return true;
  }
  if (!audio_reported_) {
    // The stream begins to be heard: the clock starts with it.
    audio_reported_ = true;
    pacer_.restart(now_ms / 1000.0, 0.0);
  }
  pacer_.note_audio(now_ms / 1000.0, heard_ticks(heard));
  return true;
}

double WebBackend::heard_ticks(double heard_frames) const {
  // The clock never runs ahead of the music that has been rendered.
  return std::min(heard_frames, static_cast<double>(rendered_)) / XmPlayer::kSampleRate * kTicksPerSecond;
}

std::optional<double> WebBackend::heard_at(double t) {
  if (!audio_clock_ || !audio_reported_) return std::nullopt;
  const double now = page_now_ms() / 1000.0;
  const double heard = page_audio_position();
  if (heard < 0) return std::nullopt;
  return heard / XmPlayer::kSampleRate * kTicksPerSecond + (t - now) * kTicksPerSecond;
}

void WebBackend::start_bridge(double ticks) {
  bridging_ = audio_clock_ && !page_audio_running();
  handed_over_ = false;
  bridge_base_ = ticks;
  bridge_origin_ = page_now_ms() / 1000.0;
  bridge_rate_ = 1.0;
}

double WebBackend::bridged_at(double t) const {
  return bridge_base_ + (t - bridge_origin_) * kTicksPerSecond * bridge_rate_;
}

void WebBackend::move_bridge(double now) {
  if (!handed_over_) {
    if (!page_audio_running()) return;
    // The output runs: the music restarts at the frame shown, and the clock
    // counts on from the periods fired, the bridge from 0 at rate 1 until
    // the new stream's first sample is heard.
    handed_over_ = true;
    if (playing_) player_.seek(music_frame_of(std::max<int64_t>(0, position_)));
    page_audio_restart();
    rendered_ = 0;
    periods_origin_ = periods_fired_;
    bridge_base_ = 0;
    bridge_origin_ = now;
    return;
  }
  const double heard = page_audio_position();
  if (heard <= 0) return;  // the new stream's first sample is on its way
  if (bridge_rate_ == 1.0) {
    bridge_base_ = bridged_at(now);
    bridge_origin_ = now;
    bridge_rate_ = kCatchUpRate;
  }
  const double ticks = heard_ticks(heard);
  if (ticks >= bridged_at(now)) {
    // The sound has caught up: the pacing clock follows it from here.
    bridging_ = false;
    audio_reported_ = true;
    pacer_.restart(now, ticks);
    pacer_.note_audio(now, ticks);
  }
}

void WebBackend::advance_clock() {
  if (!timer_ || held_ || paused_) return;
  const double now = page_now_ms() / 1000.0;
  if (bridging_) move_bridge(now);
  int64_t tick;
  if (bridging_) {
    tick = static_cast<int64_t>(std::floor(bridged_at(pacer_.presentation(now))));
  } else {
    if (!follow_audio()) return;
    tick = pacer_.tick_to_draw(now);
    if (audio_clock_)
      tick = std::min(tick, static_cast<int64_t>(std::floor(heard_ticks(static_cast<double>(rendered_)))));
  }
  int64_t due = periods_origin_ + tick;
  if (blending()) due = blend_->fire_to(due, periods_fired_);
  while (periods_fired_ < due && timer_) {
    timer_();
    ++periods_fired_;
  }
}

void WebBackend::restart_clock() {
  periods_origin_ = periods_fired_;
  if (blend_) blend_->clear();
  const double now = page_now_ms();
  waiting_since_ = now;
  paused_at_ = now;
  audio_reported_ = false;
  pacer_.restart(now / 1000.0, 0.0);
  if (playing_) {
    page_audio_restart();
    rendered_ = 0;
  }
  start_bridge(0.0);
}

bool WebBackend::in_retrace() {
  advance_clock();
  return true;  // frame_complete already waited for the display refresh
}

void WebBackend::install_timer_callback(TimerRoutine routine, uint32_t) {
  timer_ = routine;
  periods_fired_ = 0;
  audio_clock_ = playing_;
  restart_clock();
}

void WebBackend::remove_timer_callback(TimerRoutine routine) {
  if (timer_ == routine) timer_ = nullptr;
}

// --- the viewer's controls -----------------------------------------------------------

void WebBackend::quit() {
  port_.push(kEscapeMake);
  quit_ = true;
}

void WebBackend::request_seek(int64_t frame) {
  seek_pending_ = true;
  seek_target_ = frame < 0 ? 0 : frame;
}

bool WebBackend::take_seek(int64_t* frame) {
  if (!seek_pending_) return false;
  seek_pending_ = false;
  *frame = seek_target_;
  return true;
}

void WebBackend::set_paused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  double now = page_now_ms();
  if (paused) {
    paused_at_ = now;
  } else {
    // The first frame after a pause shows whole; the mixing starts again
    // from the tick after it.
    if (blend_) blend_->clear();
    // The clock goes on from the tick on screen (a frame step while paused
    // moved its origin there), the pause skipped; the sound stood still
    // with the page's suspended context. A clock still waiting for its
    // first report waits afresh.
    const double shown = static_cast<double>(periods_fired_ - periods_origin_);
    pacer_.restart(now / 1000.0, shown);
    waiting_since_ += now - paused_at_;
    // The sound resumes in its own time (over a second in Firefox): the
    // picture goes on at once, on the bridge.
    if (audio_clock_ && (bridging_ || !page_audio_running())) start_bridge(shown);
  }
  noted_pause_ = position();
  page_note_paused(paused ? 1 : 0, static_cast<int32_t>(noted_pause_));
  note_state();
}

void WebBackend::hold_clock() {
  held_ = true;
  if (blend_) blend_->clear();
  // What is queued belongs to the frames left behind.
  if (playing_) page_audio_restart();
}

void WebBackend::resume_clock(int64_t frame) {
  held_ = false;
  if (playing_) player_.seek(music_frame_of(frame));
  restart_clock();
}

// --- frames -----------------------------------------------------------------------

void WebBackend::note_state() {
  int32_t shown_ticks = timer_ && clock_attached() ? clock_ticks() : -1;
  page_note_state(frames_presented_, shown_ticks, static_cast<int32_t>(position()),
                  (audio_clock_ ? 1 : 0) | (playing_ ? 2 : 0) | (paused_ ? 4 : 0) |
                      (audio_clock_ && bridging_ ? 8 : 0));
}

void WebBackend::frame_complete() {
  static uint8_t rgba[64000 * 4];
  if (blend_) {
    const int64_t tick = periods_fired_;
    frame_to_rgba(vga_.data(), dac_, reinterpret_cast<uint8_t*>(blend_->slot_for(tick)));
    if (blend_->taken(tick, position_)) {
      // The tick before a refresh's own, drawn so that the refresh mixes two
      // neighbours: not shown, and the refresh's own is drawn at once.
      feed_audio();
      advance_clock();
      return;
    }
    shown_step_ = step_name_;
    shown_position_ = position_;
    present_blended();
  } else {
    shown_step_ = step_name_;
    shown_position_ = position_;
    frame_to_rgba(vga_.data(), dac_, rgba);
    page_present(rgba, ++frames_presented_);
  }
  feed_audio();
  // The frame goes up at the coming refresh: the figures see its tick there.
  if (timer_ && !held_ && !paused_ && !seek_pending_) {
    const double now = page_now_ms() / 1000.0;
    pacer_.shown(now, periods_fired_ - periods_origin_, heard_at(pacer_.presentation(now)));
  } else {
    pacer_.break_run();
  }
  const PacingFigures& f = pacer_.figures();
  page_note_pacing(static_cast<int32_t>(f.refreshes), static_cast<int32_t>(f.repeats),
                   static_cast<int32_t>(f.skips), f.largest_gap_ms,
                   f.audio_compared ? f.largest_audio_distance : -1.0);
  note_state();
  pacer_.refresh_began(page_wait_animation_frame() / 1000.0);
  if (paused_ && shown_mixed_) show_whole();
  // The page's address names the paused frame (also after a frame step).
  if (paused_ && position_ != noted_pause_) {
    noted_pause_ = position_;
    page_note_paused(1, static_cast<int32_t>(position_));
  }
  // Paused, or held open on its last frame by a drag of the scrubber, the
  // show stays here on the frame just shown until the viewer resumes,
  // releases, seeks, steps a frame or quits.
  while ((paused_ || keeps_show_open(dragging_, position_, show_frames_)) && !seek_pending_ && !quit_)
    page_wait_viewer(kPausedWaitMs);
  advance_clock();
  note_state();
}

// --- music ------------------------------------------------------------------------

void WebBackend::feed_audio() {
  if (!playing_) return;
  double heard = std::max(0.0, page_audio_position());
  while (static_cast<double>(rendered_) - heard < static_cast<double>(kLeadFrames)) {
    player_.render(audio_, kChunkFrames);
    page_audio_push(audio_, kChunkFrames);
    rendered_ += kChunkFrames;
  }
}

bool WebBackend::prepare_music(const char* name) {
  PageMusic& music = page_music();
  if (music.name == name && player_.loaded()) return true;
  music.name.clear();
  std::vector<uint8_t> bytes;
  std::string where, error;
  if (!read_data_file(name, &bytes, &where, &error) || !player_.load(bytes, &error)) {
    std::printf("moonlark: no music (%s: %s); the show runs silently\n", name, error.c_str());
    return false;
  }
  music.name = name;
  return true;
}

MusicHandle WebBackend::load_module(const char* name) {
  if (!sound_ || !prepare_music(name)) return MusicHandle{};
  module_loaded_ = true;
  return MusicHandle{1};
}

bool WebBackend::start_module(MusicHandle handle) {
  if (!handle.loaded() || !module_loaded_ || !sound_) return false;
  volume_ = 128;
  playing_ = player_.start();
  rendered_ = 0;
  if (playing_) page_audio_start();
  return playing_;
}

void WebBackend::set_music_volume(uint8_t v) {
  Backend::set_music_volume(v);
  player_.set_volume(v);
}

void WebBackend::stop_music() {
  player_.stop();
  playing_ = false;
  page_audio_stop();
}

void WebBackend::free_module(MusicHandle handle) {
  if (handle.loaded()) {
    player_.release();
    page_music().name.clear();
  }
  module_loaded_ = false;
}

void WebBackend::position_music(int32_t ticks) {
  if (!playing_ || ticks <= 0) return;
  // libxmp seeks only to the start of an order: render ahead, drop the samples.
  player_.skip(music_frame_of(ticks));
}
