// An offline backend that also records the driver's platform calls in order,
// for tests of start-up and shutdown.
#pragma once

#include <string>
#include <vector>

#include "platform/offline/offline_backend.h"

class RecordingBackend : public OfflineBackend {
 public:
  std::vector<std::string> calls;

  void kit_init() override;
  void kit_setup_menu() override;
  bool alloc_block(uint32_t bytes, MemoryBlock* block) override;
  void free_block(uint32_t handle) override;
  bool alloc_window(uintptr_t linear_base, uint32_t limit_pages, DataWindow* window) override;
  void free_window(uint16_t selector) override;
  LoadedFile load_file(const char* name) override;
  void set_video_mode(uint8_t mode) override;
  MusicHandle load_module(const char* name) override;
  bool start_module(MusicHandle handle) override;
  void stop_music() override;
  void free_module(MusicHandle handle) override;
  void install_timer_callback(TimerRoutine routine, uint32_t period_clocks) override;
  void remove_timer_callback(TimerRoutine routine) override;
  [[noreturn]] void exit_program(int code) override;
  [[noreturn]] void fatal_exit(const char* text) override;

  std::string fatal_text;

 private:
  // Handles and selectors named by what they hold, so logs read as
  // "free_block scene_data" rather than numbers.
  std::string name_of_handle(uint32_t handle) const;
  std::vector<std::pair<uint32_t, std::string>> handle_names_;
  std::vector<std::pair<uint16_t, std::string>> selector_names_;
  int blocks_made_ = 0;
  int windows_made_ = 0;
  bool loading_file_ = false;
};
