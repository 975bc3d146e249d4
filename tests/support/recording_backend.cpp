/*
 * Logs backend calls as text in calls, so a test can check their order while the run still works.
 * kit_init and kit_setup_menu stop at the log; the other overrides go on to OfflineBackend. Blocks
 * and windows get a name when they are allocated, and the free calls log that name instead of a
 * number that may vary.
 */
#include "support/recording_backend.h"

namespace {
// The order in which start-up asks for its blocks and windows.
const char* const kBlockNames[] = {"back_buffer", "buffer_b", "buffer_c", "buffer_s"};
// Names are given by position, so a change in the order of start-up's allocations needs the same
// change in these tables.
const char* const kWindowNames[] = {"scene_data_window", "back_buffer_window"};
}  // namespace

void RecordingBackend::kit_init() { calls.push_back("kit_init"); }

void RecordingBackend::kit_setup_menu() { calls.push_back("kit_setup_menu"); }

// The request is logged before it is tried, but only a success uses up a name. If the second
// request fails, the log shows it and the next block that succeeds is still buffer_b. From the
// fifth on, the name is plain block.
bool RecordingBackend::alloc_block(uint32_t bytes, MemoryBlock* block) {
  if (loading_file_) {
    if (!OfflineBackend::alloc_block(bytes, block)) return false;
    handle_names_.emplace_back(block->handle, "scene_data");
    return true;
  }
  std::string name = blocks_made_ < 4 ? kBlockNames[blocks_made_] : "block";
  calls.push_back("alloc_block " + std::to_string(bytes));
  if (!OfflineBackend::alloc_block(bytes, block)) return false;
  ++blocks_made_;
  handle_names_.emplace_back(block->handle, name);
  return true;
}

std::string RecordingBackend::name_of_handle(uint32_t handle) const {
  for (const auto& [h, name] : handle_names_)
    if (h == handle) return name;
  return "?";
}

void RecordingBackend::free_block(uint32_t handle) {
  calls.push_back("free_block " + name_of_handle(handle));
  OfflineBackend::free_block(handle);
}

bool RecordingBackend::alloc_window(uintptr_t linear_base, uint32_t limit_pages, DataWindow* window) {
  calls.push_back("alloc_window " + std::to_string(limit_pages));
  if (!OfflineBackend::alloc_window(linear_base, limit_pages, window)) return false;
  // The selector is known only once the base call has succeeded, so the name is recorded here. The
  // third window and later ones are all called window.
  selector_names_.emplace_back(window->selector, windows_made_ < 2 ? kWindowNames[windows_made_] : "window");
  ++windows_made_;
  return true;
}

void RecordingBackend::free_window(uint16_t selector) {
  std::string name = "?";
  // Entries stay after a window is freed, so the loop runs to the end: a selector handed out twice
  // gets its newest name.
  for (const auto& [s, n] : selector_names_)
    if (s == selector) name = n;
  calls.push_back("free_window " + name);
  OfflineBackend::free_window(selector);
}

LoadedFile RecordingBackend::load_file(const char* name) {
  calls.push_back(std::string("load_file ") + name);
  // The file's block comes from alloc_block; it is named as the file and not
  // logged as one of the driver's own allocations.
  loading_file_ = true;
  // The base class reaches the alloc_block override above while the flag is set. Once it is
  // cleared, blocks are logged and named by order again.
  LoadedFile file = OfflineBackend::load_file(name);
  loading_file_ = false;
  return file;
}

void RecordingBackend::set_video_mode(uint8_t mode) {
  calls.push_back("set_video_mode " + std::to_string(mode));
  OfflineBackend::set_video_mode(mode);
}

MusicHandle RecordingBackend::load_module(const char* name) {
  calls.push_back(std::string("load_module ") + name);
  return OfflineBackend::load_module(name);
}

bool RecordingBackend::start_module(MusicHandle handle) {
  calls.push_back("start_module");
  return OfflineBackend::start_module(handle);
}

void RecordingBackend::stop_music() {
  calls.push_back("stop_music");
  OfflineBackend::stop_music();
}

void RecordingBackend::free_module(MusicHandle handle) {
  calls.push_back("free_module");
  OfflineBackend::free_module(handle);
}

void RecordingBackend::install_timer_callback(TimerRoutine routine, uint32_t period_clocks) {
  calls.push_back("install_timer_callback " + std::to_string(period_clocks));
  OfflineBackend::install_timer_callback(routine, period_clocks);
}

void RecordingBackend::remove_timer_callback(TimerRoutine routine) {
  calls.push_back("remove_timer_callback");
  OfflineBackend::remove_timer_callback(routine);
}

void RecordingBackend::exit_program(int code) {
  // Logged before the base call, so the entry is there even if that call does not return.
  calls.push_back("exit_program " + std::to_string(code));
  OfflineBackend::exit_program(code);
}

void RecordingBackend::fatal_exit(const char* text) {
  calls.push_back(std::string("fatal_exit ") + text);
  // Keeps the message without the log's prefix, also set before the base call.
  fatal_text = text;
  OfflineBackend::fatal_exit(text);
}
