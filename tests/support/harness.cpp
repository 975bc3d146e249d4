/*
 * Sets up the global state a scene routine draws with and takes it down at destruction. In
 * between, run calls a routine and counts its frames. Because the state is global, a second
 * harness alive at the same time would replace the first one's backend and pointers.
 */
#include "support/harness.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "driver/demo.h"

SceneHarness::SceneHarness(const std::vector<uint8_t>* scene_file) {
  set_backend(&backend_);
  attach_frame_hooks();
  backend_.attach_clock(&ticks);
  backend_.install_timer_callback(tick_callback, kTickPeriodClocks);
  if (scene_file) {
    MemoryBlock block;
    if (!alloc_block(static_cast<uint32_t>(scene_file->size()), &block))
      throw std::runtime_error("harness: no memory for the scene data");
    std::memcpy(block.address, scene_file->data(), scene_file->size());
    // Hand the block to the driver as if load_file had produced it.
    backend_.set_data_dirs({});
    scene_data = block.address;
    scene_data_size = static_cast<uint32_t>(scene_file->size());
    scene_picture = scene_data;
    blocks_.push_back(block);
    alloc_window(block.linear, 15, &scene_data_window);
  } else {
    backend_.set_data_dirs({std::string(MOONLARK_SOURCE_DIR) + "/data"});
    load_scene_data();
  }
  allocate_buffers();
  set_video_mode(0x13);
  screen = vga_memory();
  // Reset last, so the first routine starts at tick 0 whatever happened during set-up.
  ticks.store(0);
}

SceneHarness::~SceneHarness() {
  release_shared_buffers();
  for (const MemoryBlock& block : blocks_) free_block(block.handle);
  if (scene_data_window.selector) free_window(scene_data_window.selector);
  screen = nullptr;
  set_backend(nullptr);
}

int64_t SceneHarness::run(const std::function<void()>& routine) {
  // The backend's count carries on from one run to the next, so the difference belongs to this
  // routine. A ProgramExit ends the run early; other exceptions reach the caller.
  int64_t before = backend_.frames_completed();
  backend_.on_frame = on_frame;
  escaped_ = false;
  try {
    routine();
  } catch (const ProgramExit&) {
    escaped_ = true;
  }
  return backend_.frames_completed() - before;
}
