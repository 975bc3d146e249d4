#include "platform/web/web_backend.h"

#include <emscripten.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/web/page.h"

namespace {

// Without a first audio buffer this long after the clock starts, the page has
// no working audio output and the clock falls back to the wall clock.
constexpr double kAudioGraceMs = 1000.0;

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

WebBackend::WebBackend(bool sound) : sound_(sound) {}

WebBackend::~WebBackend() { page_audio_stop(); }

// --- the clock ------------------------------------------------------------------

double WebBackend::clock_seconds() {
  double wall = (page_now_ms() - wall_origin_) / 1000.0;
  if (!audio_clock_) return wall;
  if (!have_audio_time_) {
    if (wall * 1000.0 < kAudioGraceMs) return 0.0;  // the first buffer is on its way
    audio_clock_ = false;
    wall_origin_ = page_now_ms() - wall * 1000.0;
    std::printf("moonlark: the audio output does not run; the clock follows the wall clock\n");
    return wall;
  }
  double now = page_audio_time();
  double position = static_cast<double>(anchor_rendered_) + (now - anchor_time_) * XmPlayer::kSampleRate;
  // The clock never runs ahead of the music that has been rendered.
  if (position > static_cast<double>(rendered_)) position = static_cast<double>(rendered_);
  double seconds = (position - static_cast<double>(origin_rendered_)) / XmPlayer::kSampleRate;
  return seconds > 0 ? seconds : 0.0;
}

void WebBackend::advance_clock() {
  if (!timer_) return;
  auto due = static_cast<int64_t>(std::floor(clock_seconds() * kTicksPerSecond));
  while (periods_fired_ < due && timer_) {
    timer_();
    ++periods_fired_;
  }
}

bool WebBackend::in_retrace() {
  advance_clock();
  return true;  // frame_complete already waited for the display refresh
}

void WebBackend::install_timer_callback(TimerRoutine routine, uint32_t) {
  timer_ = routine;
  periods_fired_ = 0;
  wall_origin_ = page_now_ms();
  origin_rendered_ = rendered_;
  have_audio_time_ = false;
  audio_clock_ = playing_;
}

void WebBackend::remove_timer_callback(TimerRoutine routine) {
  if (timer_ == routine) timer_ = nullptr;
}

// --- frames -----------------------------------------------------------------------

void WebBackend::frame_complete() {
  static uint8_t rgba[64000 * 4];
  frame_to_rgba(vga_.data(), dac_, rgba);
  page_present(rgba, ++frames_presented_);
  page_wait_animation_frame();
  advance_clock();
  int32_t shown_ticks = timer_ && clock_attached() ? clock_ticks() : -1;
  page_note_state(frames_presented_, shown_ticks, (audio_clock_ ? 1 : 0) | (playing_ ? 2 : 0));
}

// --- music ------------------------------------------------------------------------

MusicHandle WebBackend::load_module(const char* name) {
  if (!sound_) return MusicHandle{};
  std::vector<uint8_t> bytes;
  std::string where, error;
  if (!read_data_file(name, &bytes, &where, &error) || !player_.load(bytes, &error)) {
    std::printf("moonlark: no music (%s: %s); the show runs silently\n", name, error.c_str());
    return MusicHandle{};
  }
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
  if (handle.loaded()) player_.release();
  module_loaded_ = false;
}

void WebBackend::position_music(int32_t ticks) {
  if (!playing_ || ticks <= 0) return;
  // libxmp seeks only to the start of an order: render ahead, drop the samples.
  player_.skip(static_cast<int64_t>(std::llround(ticks * XmPlayer::kSampleRate / kTicksPerSecond)));
}

const int16_t* WebBackend::render_audio(int frames, double playback_time) {
  if (frames > 16384) frames = 16384;
  if (!playing_) {
    std::fill(audio_, audio_ + 2 * frames, int16_t{0});
    return audio_;
  }
  if (timer_) {
    anchor_rendered_ = rendered_;
    anchor_time_ = playback_time;
    have_audio_time_ = true;
  }
  player_.render(audio_, frames);
  rendered_ += frames;
  return audio_;
}
