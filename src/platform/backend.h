// What a backend provides behind platform.h. Backend holds what every backend
// shares (the DAC, memory blocks, windows, files, exits); each backend
// overrides the clock, the display, the keyboard and the music.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dac.h"
#include "platform/platform.h"

// The largest data file the show takes: 16 MB, far above what it needs (the
// picture is 64,000 bytes, the module under 1 MB) and small enough that any
// command's memory stays near a run on the built-in files. A larger file is
// refused from its size, before any of it is read.
inline constexpr uint64_t kLargestDataFile = 16u << 20;

// From now on each data file is read once and kept for the rest of the
// process and for the processes it forks: a recording's workers draw the
// very bytes its parent checked, without reading (or holding) them again.
void keep_data_files_read();

class Backend {
 public:
  Backend();
  virtual ~Backend();

  // Ports and frame.
  virtual void port_write(uint16_t port, uint8_t value);
  virtual uint8_t port_read(uint16_t port);
  virtual uint8_t keyboard_byte() = 0;
  virtual bool in_retrace() = 0;
  virtual void idle_until_retrace() {}
  virtual void frame_complete() = 0;
  virtual void note_step(const char* step_name) { step_name_ = step_name; }
  virtual void set_video_mode(uint8_t mode) { video_mode_ = mode; }
  uint8_t* vga() { return vga_.data(); }
  const Dac& dac() const { return dac_; }
  uint8_t video_mode() const { return video_mode_; }
  // The driver's 70 Hz clock, which frames report (0 before it is attached).
  void attach_clock(const std::atomic<int32_t>* ticks) { clock_ = ticks; }
  bool clock_attached() const { return clock_ != nullptr; }
  int32_t clock_ticks() const { return clock_ ? clock_->load() : 0; }

  // Memory blocks, data windows, files and the exits.
  virtual bool alloc_block(uint32_t bytes, MemoryBlock* block);
  virtual void free_block(uint32_t handle);
  virtual bool alloc_window(uintptr_t linear_base, uint32_t limit_pages, DataWindow* window);
  virtual void free_window(uint16_t selector);
  virtual LoadedFile load_file(const char* name);
  [[noreturn]] virtual void fatal_exit(const char* text);
  [[noreturn]] virtual void exit_program(int code);

  // The music and the timer.
  virtual void kit_init() {}
  virtual void kit_setup_menu() {}  // the choice is made before the show (platform.h)
  virtual MusicHandle load_module(const char* name);
  virtual bool start_module(MusicHandle) { return false; }
  virtual void set_music_volume(uint8_t v) { volume_ = v > 128 ? 128 : v; }
  virtual void stop_music() {}
  virtual void free_module(MusicHandle) {}
  virtual void position_music(int32_t) {}
  virtual void install_timer_callback(TimerRoutine routine, uint32_t period_clocks) = 0;
  virtual void remove_timer_callback(TimerRoutine routine) = 0;
  uint8_t music_volume() const { return volume_; }

  // The viewer's controls (a backend without a viewer never seeks).
  virtual void describe_show(const ChapterMark*, size_t, int64_t) {}
  virtual void show_position(int64_t) {}
  virtual bool take_seek(int64_t*) { return false; }
  virtual void hold_clock() {}
  virtual void resume_clock(int64_t) {}

  // Where data files are looked up before the embedded copies.
  void set_data_dirs(std::vector<std::string> dirs) { data_dirs_ = std::move(dirs); }
  // Reads a data file as the show would (data dirs, then embedded). Returns
  // false if it is nowhere; `where` names the source for messages.
  bool read_data_file(const std::string& name, std::vector<uint8_t>* bytes,
                      std::string* where, std::string* error);
  // Test hooks: make the n-th following allocation (0 = the next) fail.
  void fail_block_allocation(int nth) { fail_block_at_ = nth; }
  void fail_window_allocation(int nth) { fail_window_at_ = nth; }
  size_t live_blocks() const { return blocks_.size(); }
  size_t live_windows() const { return windows_.size(); }

 protected:
  std::array<uint8_t, 64000> vga_{};
  Dac dac_;
  const char* step_name_ = "";
  uint8_t video_mode_ = 3;
  uint8_t volume_ = 128;
  const std::atomic<int32_t>* clock_ = nullptr;

 private:
  bool read_data_file_now(const std::string& name, std::vector<uint8_t>* bytes, std::string* where,
                          std::string* error);

  std::vector<std::string> data_dirs_;
  std::map<uint32_t, std::unique_ptr<uint8_t[]>> blocks_;
  std::map<uint16_t, uint8_t*> windows_;
  uint32_t next_handle_ = 1;
  uint16_t next_selector_ = 0x100;
  int fail_block_at_ = -1;
  int fail_window_at_ = -1;
};

// The backend that platform.h forwards to. Set before demo_main runs.
void set_backend(Backend* backend);
