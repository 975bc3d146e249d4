/*
 * Runs the show on a virtual clock: frame_complete hands the finished frame to its listener, then
 * calls the timer routine and renders that tick's samples, so picture and sound advance in step
 * however long the work takes. A module must be loaded and then started before position_music or
 * resume_clock moves it.
 */
#include "platform/offline/offline_backend.h"

#include <cstdio>
#include <string>

#include "platform/messages.h"
#include "platform/xm_player.h"

OfflineBackend::OfflineBackend() : player_(std::make_unique<XmPlayer>()) {
  audio_.resize(2 * kSamplesPerTick);
}

// Here, where XmPlayer is complete, so the header needs only its name.
OfflineBackend::~OfflineBackend() = default;

uint8_t OfflineBackend::keyboard_byte() { return keyboard_; }

void OfflineBackend::frame_complete() {
  if (on_frame) {
    OfflineFrame frame{frames_, clock_ticks(), step_name_, vga_.data(), &dac_, volume_, position_};
    on_frame(frame);
  }
  // Tested after on_frame, so a listener that names the current frame gets Escape in that same
  // frame; >= also accepts a frame already passed.
  if (escape_frame_ >= 0 && frames_ >= escape_frame_) keyboard_ = kEscapeMake;
  ++frames_;
  // The virtual timer fires once at the end of every frame: one tick, and the
  // music that belongs to it.
  if (timer_) {
    // The routine runs before the sound is rendered, so a volume it changes already applies to
    // this tick.
    timer_();
    render_tick_audio();
  }
}

void OfflineBackend::render_tick_audio() {
  if (!on_audio) return;
  XmPlayer& player = *player_;
  player.set_volume(volume_);
  player.render(audio_.data(), kSamplesPerTick);
  on_audio(audio_.data(), kSamplesPerTick);
}

MusicHandle OfflineBackend::load_module(const char* name) {
  std::vector<uint8_t> bytes;
  std::string where, error;
  if (!read_data_file(name, &bytes, &where, &error)) {
    if (!quiet_) print_note("no music (%s: %s); the show runs silently", name, error.c_str());
    music_missing_ = true;
    return MusicHandle{};
  }
  if (!player_->load(bytes, &error)) {
    if (!quiet_) print_note("no music (%s: %s); the show runs silently", where.c_str(), error.c_str());
    music_missing_ = true;
    return MusicHandle{};
  }
  if (!quiet_) print_detail("music: %s", where.c_str());
  // One player holds one module, so the id only has to be non-negative to count as loaded.
  return MusicHandle{1};
}

bool OfflineBackend::start_module(MusicHandle handle) {
  if (!handle.loaded()) return false;
  playing_ = player_->start();
  volume_ = 128;
  return playing_;
}

void OfflineBackend::stop_music() {
  player_->stop();
  playing_ = false;
}

void OfflineBackend::free_module(MusicHandle handle) {
  if (handle.loaded()) player_->release();
}

void OfflineBackend::position_music(int32_t ticks) {
  // Widened first: 70 ticks are 44100 samples, and 32 bits would overflow after about 13.5 hours.
  if (playing_ && ticks > 0) player_->skip(static_cast<int64_t>(ticks) * kSamplesPerTick);
}

void OfflineBackend::resume_clock(int64_t frame) {
  if (playing_) player_->seek(frame * kSamplesPerTick);
}

void OfflineBackend::install_timer_callback(TimerRoutine routine, uint32_t) { timer_ = routine; }

void OfflineBackend::remove_timer_callback(TimerRoutine routine) {
  if (timer_ == routine) timer_ = nullptr;
}
