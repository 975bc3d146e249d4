// The browser backend: the show runs on the page's only thread. Every
// complete frame is handed to the page (8-bit frame through the DAC into
// RGBA) and the show then waits for the next animation frame, so it draws
// once per display refresh. The music is rendered a little ahead of what is
// heard and handed to the page's audio worklet; the 70 Hz clock follows the
// position the worklet plays while music plays, and the wall clock when the
// show is muted, both through the viewer core's pacing: each frame is drawn
// for the tick the paced clock reads at the refresh it goes up at. The
// viewer's controls (pause, seek, frame step) arrive from
// the page; a paused show waits inside frame_complete without drawing.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/backend.h"
#include "platform/xm_player.h"
#include "viewer/blend_pair.h"
#include "viewer/keyboard_port.h"
#include "viewer/refresh_pacer.h"

class WebBackend : public Backend {
 public:
  explicit WebBackend(bool sound);
  ~WebBackend() override;

  // The viewer ends the show: Escape reaches the keyboard port, queued so
  // the show sees it at its next look even when the key is already up.
  void quit();
  // The viewer's controls. A seek asked for before the last one was taken
  // replaces it.
  void request_seek(int64_t frame);
  void set_paused(bool paused);
  // The scrubber is being dragged: a show that reaches its last frame stays
  // open on it until the drag ends.
  void set_dragging(bool dragging) { dragging_ = dragging; }
  bool paused() const { return paused_; }
  // The position the viewer sees: the frame a pending seek goes to, or the
  // frame last shown (-1 before the first).
  int64_t position() const { return seek_pending_ ? seek_target_ : position_; }
  int32_t frames_presented() const { return frames_presented_; }
  // The frame on the page: the timeline step whose scene drew it and its
  // frame of the show (-1 before the first). Whenever the page runs, the
  // show waits inside frame_complete, so vga(), dac() and the scene's own
  // buffers still hold this frame.
  const char* shown_step() const { return shown_step_; }
  int64_t shown_position() const { return shown_position_; }
  bool music_playing() const { return playing_; }
  // ?blend: on a display whose refresh is no multiple of 70 Hz each refresh
  // shows the frames of the two ticks around its time, mixed by their
  // weights. A pause, a seek or a frame step shows whole frames.
  void set_blend(bool blend);
  const PacingFigures& pacing_figures() const { return pacer_.figures(); }

  uint8_t keyboard_byte() override { return port_.read(); }
  bool in_retrace() override;
  void frame_complete() override;

  // Loads the music into the page's player ahead of a show (while the start
  // screen waits for its click), so that the show's load_module of the same
  // file finds it ready and its first frame does not wait for libxmp's
  // loading and its pass over the orders. False (with a line on the console)
  // when there is no music; the show then tries again and runs silently.
  bool prepare_music(const char* name);
  MusicHandle load_module(const char* name) override;
  bool start_module(MusicHandle handle) override;
  void set_music_volume(uint8_t v) override;
  void stop_music() override;
  void free_module(MusicHandle handle) override;
  void position_music(int32_t ticks) override;
  void install_timer_callback(TimerRoutine routine, uint32_t period_clocks) override;
  void remove_timer_callback(TimerRoutine routine) override;

  void describe_show(const ChapterMark*, size_t, int64_t frames) override { show_frames_ = frames; }
  void show_position(int64_t frame) override { position_ = frame; }
  bool take_seek(int64_t* frame) override;
  void hold_clock() override;
  void resume_clock(int64_t frame) override;

 private:
  // Hands the sound's position to the pacing clock; false while the clock
  // waits for the first report of a new stream (it then stands still).
  bool follow_audio();
  // The sound's position (ticks since the clock's origin) at `t` seconds,
  // when the clock follows it and it has been reported.
  std::optional<double> heard_at(double t);
  // Frames of the stream heard, as ticks since the origin, never past the
  // music rendered.
  double heard_ticks(double heard_frames) const;
  // Fires the timer routine once for every period that has passed, unless
  // the clock is held or paused.
  void advance_clock();
  // Renders music until the page holds kLeadFrames more than is heard.
  void feed_audio();
  // The clock counts on from now: periods from the ones fired, show time
  // from 0 (the wall clock from now, the audio from a new stream's start).
  void restart_clock();
  // The bridge: while the page's sound output has not started (or resumed
  // from a pause) the clock runs on the wall clock from `ticks`, so the
  // picture moves at once; once the output runs, the music restarts at the
  // frame shown and the clock runs a little slow until the sound's position
  // reaches it, then the pacing clock follows the sound again.
  void start_bridge(double ticks);
  // The bridge's reading at `t` seconds, in ticks since the origin.
  double bridged_at(double t) const;
  // Moves the bridge on at `now` (seconds): the hand-over once the output
  // runs, its slowing once the new stream is heard, its end once the sound
  // reaches it.
  void move_bridge(double now);
  void note_state();
  // Blending now: asked for, playing, on a display that gains from it.
  bool blending() const;
  // Presents the frame just drawn into the blend pair, mixed with the one
  // before when blending; tells the page what it shows.
  void present_blended();
  // Presents the newest frame whole again (a pause over a mix).
  void show_whole();
  // Tells the page what it is about to show: a mix at `steps` 256ths, or
  // (256) the newest frame whole.
  void note_blend(int steps) const;

  bool sound_;
  // The page's one player, kept from prepare_music to the show that takes it
  // (one show runs at a time on the page).
  XmPlayer& player_;
  bool module_loaded_ = false;
  bool playing_ = false;
  KeyboardPort port_;
  bool quit_ = false;
  int32_t frames_presented_ = 0;

  TimerRoutine timer_ = nullptr;
  int64_t periods_fired_ = 0;
  int64_t periods_origin_ = 0;   // periods_fired_ at the clock's origin
  double waiting_since_ = 0;     // when the clock began to wait for the audio, ms
  bool audio_clock_ = false;     // the clock follows the audio
  bool audio_reported_ = false;  // the stream's position has been reported since the origin
  RefreshPacer pacer_;           // the clock's reading and the figures, in ticks since the origin
  int64_t rendered_ = 0;         // stereo frames pushed into the page's stream
  bool bridging_ = false;        // the clock runs on the bridge (start_bridge)
  bool handed_over_ = false;     // the output runs and the music restarted for it
  double bridge_base_ = 0;       // the bridge's ticks since the origin at bridge_origin_
  double bridge_origin_ = 0;     // performance.now() at the bridge's start (or its slowing), s
  double bridge_rate_ = 1.0;     // share of the show's rate the bridge runs at

  // The viewer's controls.
  bool paused_ = false;
  bool dragging_ = false;
  int64_t show_frames_ = 0;
  double paused_at_ = 0;         // performance.now() when paused, ms
  bool held_ = false;            // a seek is on its way to its target
  bool seek_pending_ = false;
  int64_t seek_target_ = 0;
  int64_t position_ = -1;
  const char* shown_step_ = "";
  int64_t shown_position_ = -1;
  int64_t noted_pause_ = -1;     // the position the page was last told it is paused at
  int16_t audio_[2 * 2048] = {};

  // ?blend: the two newest frames (on the heap: half a megabyte), and
  // whether the frame on the page is a mix.
  std::unique_ptr<BlendPair> blend_;
  bool shown_mixed_ = false;
};

// The RGBA image of the 8-bit frame through the DAC (each component widened
// by dac_to_rgb8), 320 x 200 x 4 bytes.
void frame_to_rgba(const uint8_t* frame, const Dac& dac, uint8_t* rgba);
