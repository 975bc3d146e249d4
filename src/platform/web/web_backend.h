// The browser backend: the show runs on the page's only thread. Every
// complete frame is handed to the page (8-bit frame through the DAC into
// RGBA) and the show then waits for the next animation frame, so it draws
// once per display refresh. The 70 Hz clock follows the audio playback
// position while music plays, and the wall clock when the show is muted.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/backend.h"
#include "platform/xm_player.h"

class WebBackend : public Backend {
 public:
  explicit WebBackend(bool sound);
  ~WebBackend() override;

  // Keyboard events from the page, as scan codes of set 1.
  void key_event(uint8_t code) { keyboard_ = code; }
  // Renders `frames` stereo frames of music for the page's audio callback;
  // `playback_time` is when (audio clock, seconds) the first of them is heard.
  const int16_t* render_audio(int frames, double playback_time);
  int32_t frames_presented() const { return frames_presented_; }
  bool music_playing() const { return playing_; }

  uint8_t keyboard_byte() override { return keyboard_; }
  bool in_retrace() override;
  void frame_complete() override;

  bool kit_setup_menu() override { return sound_; }
  MusicHandle load_module(const char* name) override;
  bool start_module(MusicHandle handle) override;
  void set_music_volume(uint8_t v) override;
  void stop_music() override;
  void free_module(MusicHandle handle) override;
  void position_music(int32_t ticks) override;
  void install_timer_callback(TimerRoutine routine, uint32_t period_clocks) override;
  void remove_timer_callback(TimerRoutine routine) override;

 private:
  // Seconds of show time since the timer was installed.
  double clock_seconds();
  // Fires the timer routine once for every period that has passed.
  void advance_clock();

  bool sound_;
  XmPlayer player_;
  bool module_loaded_ = false;
  bool playing_ = false;
  uint8_t keyboard_ = kEscapeBreak;
  int32_t frames_presented_ = 0;

  TimerRoutine timer_ = nullptr;
  int64_t periods_fired_ = 0;
  double wall_origin_ = 0;       // performance.now() at install, ms

  // Audio position: stereo frames rendered since start_module, and the pair
  // (frames rendered, audio time) of the latest buffer handed to the page.
  int64_t rendered_ = 0;
  int64_t origin_rendered_ = 0;  // rendered_ when the timer was installed
  bool have_audio_time_ = false;
  int64_t anchor_rendered_ = 0;
  double anchor_time_ = 0;
  bool audio_clock_ = false;     // the clock follows the audio
  int16_t audio_[2 * 16384] = {};
};

// The RGBA image of the 8-bit frame through the DAC (each component widened
// by dac_to_rgb8), 320 x 200 x 4 bytes.
void frame_to_rgba(const uint8_t* frame, const Dac& dac, uint8_t* rgba);
