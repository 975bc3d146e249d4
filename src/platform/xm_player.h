// The show's music player: one XM module in a libxmp context, rendered on
// demand at 44100 Hz stereo in FastTracker 2 mode. Every backend that plays
// sound plays it through this.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class XmPlayer {
 public:
  static constexpr int kSampleRate = 44100;

  XmPlayer();
  ~XmPlayer();
  XmPlayer(const XmPlayer&) = delete;
  XmPlayer& operator=(const XmPlayer&) = delete;

  // Loads a module from memory; false (with a reason) if it is not one.
  bool load(const std::vector<uint8_t>& bytes, std::string* error);
  bool loaded() const { return loaded_; }
  // Starts playback from the first order at full volume.
  bool start();
  bool playing() const { return playing_; }
  // 0..128 onto libxmp's player volume 0..100.
  void set_volume(uint8_t v);
  // Renders `frames` stereo frames of signed 16-bit samples; silence when
  // stopped or after the end of the module.
  void render(int16_t* out, int frames);
  void stop();
  void release();
  // Length of the module as libxmp reports it, in milliseconds.
  int duration_ms() const;
  // Skips ahead by rendering and dropping the given number of stereo frames.
  void skip(int64_t frames);
  // Plays on from `frames` stereo frames after the start of the module:
  // libxmp moves only to the start of an order, so it goes to the order that
  // holds that point and renders ahead to it, dropping the samples.
  void seek(int64_t frames);
  // Where each order first starts, in stereo frames from the start, in
  // playing order (built when the module loads).
  struct OrderStart {
    int order;
    int64_t frame;
  };
  const std::vector<OrderStart>& order_starts() const { return order_starts_; }

  static int volume_to_xmp(uint8_t v);

 private:
  void index_orders(const std::vector<uint8_t>& bytes);

  void* ctx_;
  std::vector<OrderStart> order_starts_;
  bool loaded_ = false;
  bool playing_ = false;
  bool ended_ = false;
};
