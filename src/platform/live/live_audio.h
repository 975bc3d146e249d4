// The live window's sound: an SDL2 audio device fed by the XM player from the
// device's own callback thread, and the playback position it has reached,
// which the live clock follows so picture and sound cannot drift apart.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/xm_player.h"

class LiveAudio {
 public:
  using Clock = std::chrono::steady_clock;

  LiveAudio() = default;
  ~LiveAudio() { close(); }
  LiveAudio(const LiveAudio&) = delete;
  LiveAudio& operator=(const LiveAudio&) = delete;

  // Opens the output (empty `device`: the system's default). On failure a
  // warning goes to stderr and the show runs silently.
  void open(const std::string& device);
  // Opens and closes the output (empty: the default), to learn whether it
  // works before it is saved as the setup. False with SDL's reason.
  static bool try_output(const std::string& device, std::string* error);
  // Closes the device and releases the module; safe to call twice.
  void close();
  bool device_open() const { return device_ != 0; }
  int buffer_frames() const { return buffer_frames_; }

  // False (with a reason) if the bytes are not a module.
  bool load(const std::vector<uint8_t>& bytes, std::string* error);
  bool module_loaded() const { return module_loaded_; }
  // Starts the loaded module on the device; false when there is no device
  // or no module. Held (a show started paused), the device stays silent and
  // the clock does not follow it until resume().
  bool start(bool held = false);
  // Moves the music on to where it plays at `ticks`.
  void position(int32_t ticks);
  void set_volume(uint8_t v);
  // The viewer's volume on top of the show's: 0..100 percent, and mute.
  void set_viewer_volume(int percent, bool muted);
  // For a pause or a seek: the device stops asking for sound (and the clock
  // no longer follows it) until resume().
  void pause();
  void resume();
  // Moves the music to `frame` of the show (its time at 70.0019 ticks a
  // second), through the start of the order that holds it.
  void seek(int64_t frame);
  // The frame the last seek moved the music to (-1: none yet).
  int64_t last_seek_frame() const { return last_seek_frame_.load(); }
  // Silences the device, then stops the module.
  void stop();
  void release();

  // True while the started music plays: the clock then follows it.
  bool clock_running() const { return clock_running_.load(); }
  // Ticks of music the device has played by `now` (fractional).
  double played_ticks(Clock::time_point now) const;
  // Sample frames the device has asked for since the module started,
  // seeks or not: none while held.
  int64_t frames_rendered() const { return frames_rendered_.load(); }

 private:
  static void callback(void* self, uint8_t* stream, int len);
  void restart_position();
  void apply_volume();  // with the device locked

  uint32_t device_ = 0;  // SDL_AudioDeviceID
  int buffer_frames_ = 0;
  XmPlayer player_;
  bool module_loaded_ = false;
  bool started_ = false;
  std::atomic<int64_t> last_seek_frame_{-1};
  uint8_t show_volume_ = 128;
  int viewer_percent_ = 100;
  bool viewer_muted_ = false;

  // The audio position: frames handed to the device, and when the last
  // callback ran. Written by the audio callback, read by the timer.
  mutable std::mutex position_mutex_;
  int64_t frames_ = 0;
  Clock::time_point callback_time_;
  std::atomic<bool> clock_running_{false};
  std::atomic<int64_t> frames_rendered_{0};
};
