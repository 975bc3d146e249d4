// Start-up, the timeline and shutdown. The driver owns every shared resource
// for the whole run; scenes only use them. Nothing is allocated and no file is
// read after start-up.
#include "driver/demo.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "driver/seek.h"
#include "driver/timeline.h"
#include "frame/frame_hooks.h"
#include "frame/shared.h"
#include "platform/platform.h"

namespace {

struct Holdings {
  uint32_t scene_data_handle = 0;
  uint32_t back_buffer_handle = 0;
  uint32_t buffer_b_handle = 0;
  uint32_t buffer_c_handle = 0;
  uint32_t buffer_s_handle = 0;
  MusicHandle music_handle;
  bool module_load_succeeded = false;
};
Holdings held;

constexpr const char* kSceneDataName = "ember.cmp";
constexpr uint32_t kWindowLimitPages = 15;  // 16 pages of 4096: offsets 0..65535

uint8_t* alloc_or_die(uint32_t bytes, uint32_t* handle) {
  MemoryBlock block;
  if (!alloc_block(bytes, &block)) fatal_exit("Not enough memory!");
  *handle = block.handle;
  return block.address;
}

}  // namespace

void tick_callback() {
  ticks.fetch_add(1, std::memory_order_relaxed);
  seek_note_clock_tick();
}

void attach_frame_hooks() {
  FrameHooks hooks;
  hooks.skip_frame = seek_frame_drawn;
  hooks.leave_show = shutdown;
  hooks.after_shown_frame = seek_poll;
  hooks.skip_retrace_wait = seek_replaying;
  set_frame_hooks(hooks);
}

void load_scene_data() {
  LoadedFile file = load_file(kSceneDataName);
  scene_data = file.address;
  scene_data_size = file.size;
  held.scene_data_handle = file.handle;
  // Every picture scene reads the first 64000 bytes; a shorter file would have
  // them read past its end, so it is refused here.
  if (file.size < static_cast<uint32_t>(kFrameBytes)) {
    std::string text = std::string("Scene data \"") + kSceneDataName + "\" is " +
                       std::to_string(file.size) + " bytes long; it must hold at least " +
                       std::to_string(kFrameBytes) + " bytes (a 320x200 picture).";
    fatal_exit(text.c_str());
  }
  // The block is rounded up to whole pages, so it goes on past the picture
  // (frame/shared.h).
  static_assert(kFrameBytes % kPageSize != 0);
  scene_picture = scene_data;
  if (!alloc_window(file.linear, kWindowLimitPages, &scene_data_window))
    fatal_exit("Not enough selectors!");
}

void allocate_buffers() {
  MemoryBlock block;
  if (!alloc_block(kFrameBytes, &block)) fatal_exit("Not enough memory!");
  back_buffer = block.address;
  held.back_buffer_handle = block.handle;
  if (!alloc_window(block.linear, kWindowLimitPages, &back_buffer_window))
    fatal_exit("Not enough selectors!");
  std::memset(back_buffer, 0, kFrameBytes);
  buffer_b = alloc_or_die(kFrameBytes, &held.buffer_b_handle);
  buffer_c = alloc_or_die(kFrameBytes, &held.buffer_c_handle);
  buffer_s = alloc_or_die(16000, &held.buffer_s_handle);
}

void demo_main() { demo_main_at(ShowStart{}); }

void demo_main_at(const ShowStart& start) {
  attach_frame_hooks();
  seek_reset();
  platform_attach_clock(&ticks);
  kit_init();
  kit_setup_menu();  // the sound output was chosen before the show (platform.h)
  reset_fpu();
  load_scene_data();
  allocate_buffers();
  run_startup_precalculations();
  set_video_mode(0x13);
  screen = vga_memory();
  port_write(kDacWriteIndexPort, 255);
  for (int c = 0; c < 3; ++c) port_write(kDacDataPort, 63);
  held.music_handle = load_module(kMusicName);
  held.module_load_succeeded = held.music_handle.loaded();
  start_module(held.music_handle);
  // A show started at a scene has its clock and music where that scene
  // begins in a whole show.
  if (start.ticks > 0) position_music(start.ticks);
  ticks.store(start.ticks);
  seek_capture_startup();
  install_timer_callback(tick_callback, kTickPeriodClocks);
  size_t step = start.seek_frame >= 0 ? begin_seek(start.seek_frame) : start.first_step;
  // A seek unwinds the running scene and restarts the timeline where its
  // target can be reached (driver/seek.h).
  for (;;) {
    try {
      run_timeline(step);
      break;
    } catch (const SeekRequest& request) {
      step = begin_seek(request.frame);
    }
  }
  shutdown();
}

void release_shared_buffers() {
  if (held.scene_data_handle) {
    free_block(held.scene_data_handle);
    free_window(scene_data_window.selector);
  }
  if (held.back_buffer_handle) {
    free_block(held.back_buffer_handle);
    free_window(back_buffer_window.selector);
  }
  if (held.buffer_b_handle) free_block(held.buffer_b_handle);
  if (held.buffer_c_handle) free_block(held.buffer_c_handle);
  if (held.buffer_s_handle) free_block(held.buffer_s_handle);
  MusicHandle music = held.music_handle;
  bool loaded = held.module_load_succeeded;
  held = Holdings{};
  held.music_handle = music;
  held.module_load_succeeded = loaded;
  scene_data = back_buffer = buffer_b = buffer_c = buffer_s = nullptr;
  scene_picture = nullptr;
  scene_data_window = back_buffer_window = DataWindow{};
}

void shutdown() {
  remove_timer_callback(tick_callback);
  release_shared_buffers();
  stop_music();
  if (held.module_load_succeeded) free_module(held.music_handle);
  held = Holdings{};
  exit_program(0);
}
