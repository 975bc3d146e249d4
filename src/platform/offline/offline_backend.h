// The deterministic offline backend: no window, no audio device, no threads.
// Its virtual timer fires once at the end of every frame, so ticks advances by
// exactly one per frame and every read inside a frame sees the same value; the
// music is rendered 630 samples (44100 Hz / 70) per tick at the volume in force.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/backend.h"

class XmPlayer;

struct OfflineFrame {
  int64_t index;          // frames since the music started, from 0
  int32_t ticks;          // ticks as the frame's scene read it
  const char* step;       // timeline step that drew it
  const uint8_t* screen;  // 64000 bytes
  const Dac* dac;         // the DAC at the end of the frame
  uint8_t volume;         // music volume in force (0..128)
  int64_t show_frame;     // its position in a whole show (driver/show_position.h)
};

class OfflineBackend : public Backend {
 public:
  static constexpr int kSampleRate = 44100;
  static constexpr int kSamplesPerTick = 630;  // 44100 / 70, stereo frames

  OfflineBackend();
  ~OfflineBackend() override;

  // Called for every complete frame, before the clock advances. The one way
  // to end a run early is Escape: press_escape_at_frame(frame.index) here
  // ends the show after this frame's tick and sound, through the show's own
  // check_escape and shutdown.
  std::function<void(const OfflineFrame&)> on_frame;
  // Called with each tick's audio (kSamplesPerTick stereo frames, interleaved
  // signed 16-bit). Music is only rendered when this is set.
  std::function<void(const int16_t* samples, int frames)> on_audio;

  // Asked once per shown frame for a seek (tests of the viewer's controls);
  // true with the frame to go to.
  std::function<bool(int64_t* frame)> seek_source;

  // Escape goes down when frame `n` is complete (before its check_escape reads
  // the keyboard; its tick and sound are still done); -1: never.
  void press_escape_at_frame(int64_t n) { escape_frame_ = n; }
  int64_t frames_completed() const { return frames_; }
  bool timer_installed() const { return timer_ != nullptr; }
  bool music_playing() const { return playing_; }
  // The module could not be found or played: the show ran silently.
  bool music_missing() const { return music_missing_; }
  // No warnings on stderr (tests that expect a missing module).
  void set_quiet(bool quiet) { quiet_ = quiet; }

  uint8_t keyboard_byte() override;
  bool in_retrace() override { return true; }
  void frame_complete() override;
  MusicHandle load_module(const char* name) override;
  bool start_module(MusicHandle handle) override;
  void stop_music() override;
  void free_module(MusicHandle handle) override;
  void position_music(int32_t ticks) override;
  void show_position(int64_t frame) override { position_ = frame; }
  bool take_seek(int64_t* frame) override { return seek_source && seek_source(frame); }
  void resume_clock(int64_t frame) override;
  void install_timer_callback(TimerRoutine routine, uint32_t period_clocks) override;
  void remove_timer_callback(TimerRoutine routine) override;

 private:
  void render_tick_audio();

  TimerRoutine timer_ = nullptr;
  int64_t frames_ = 0;
  int64_t escape_frame_ = -1;
  uint8_t keyboard_ = kEscapeBreak;
  std::unique_ptr<XmPlayer> player_;  // the music, loaded or not
  bool playing_ = false;
  std::vector<int16_t> audio_;
  bool quiet_ = false;
  bool music_missing_ = false;
  int64_t position_ = -1;
};
