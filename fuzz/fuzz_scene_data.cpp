// Fuzz target: the scene-data file "ember.cmp", of any size and content, read
// through the program's own loading path (the data directory lookup and
// load_scene_data), then a few frames of every scene that reads the picture.
// A file shorter than the picture must be refused at start-up; any other
// must draw without a fault.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/demo.h"
#include "driver/timeline.h"
#include "frame/shared.h"
#include "platform/offline/offline_backend.h"

namespace {

std::string g_dir;

void write_file(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || (size && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) {
    std::perror(path.c_str());
    std::abort();
  }
}

// The scenes that read scene_picture, with the scene that follows each (its
// entry tick is one past this one's end).
struct PictureScene {
  const char* name;
  const char* next;
};
constexpr PictureScene kScenes[] = {
    {"warp_scene", "refraction_scene"}, {"refraction_scene", "lens_scene"},
    {"lens_scene", "morphing_ring_scene"}, {"swirl_scene", "ripple_scene"},
    {"ripple_scene", "end_card"},
};
// Frames drawn in each scene's last stretch; every earlier stretch, entered
// after its own end, draws its one frame.
constexpr int32_t kLastStretchFrames = 3;

// The offline backend, with start-up failures kept off stderr.
class QuietBackend : public OfflineBackend {
 public:
  [[noreturn]] void fatal_exit(const char*) override {
    set_video_mode(3);
    throw ProgramExit{1};
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string tmpl = std::string(base) + "/moonlark-fuzz-XXXXXX";
  if (!mkdtemp(tmpl.data())) std::abort();
  g_dir = tmpl;
  // An empty module: the show runs silently and nothing is read from the
  // built-in copy.
  write_file(g_dir + "/moonlark.xm", nullptr, 0);
  std::atexit([] {
    std::remove((g_dir + "/ember.cmp").c_str());
    std::remove((g_dir + "/moonlark.xm").c_str());
    rmdir(g_dir.c_str());
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  write_file(g_dir + "/ember.cmp", data, size);
  QuietBackend backend;
  backend.set_quiet(true);
  backend.set_data_dirs({g_dir});
  backend.attach_clock(&ticks);
  set_backend(&backend);
  bool refused = false;
  try {
    load_scene_data();
  } catch (const ProgramExit& e) {
    if (e.code != 1) std::abort();
    refused = true;
  }
  if (refused != (size < static_cast<size_t>(kFrameBytes))) {
    std::fprintf(stderr, "a %zu-byte scene-data file was %s\n", size, refused ? "refused" : "accepted");
    std::abort();
  }
  if (!refused) {
    if (scene_data_size != size || std::memcmp(scene_data, data, size) != 0) {
      std::fprintf(stderr, "the scene data is not the file's bytes\n");
      std::abort();
    }
    allocate_buffers();
    run_startup_precalculations();
    set_video_mode(0x13);
    screen = vga_memory();
    backend.install_timer_callback(tick_callback, kTickPeriodClocks);
    for (const PictureScene& scene : kScenes) {
      ShowStart start, next;
      if (!find_show_start(scene.name, &start) || !find_show_start(scene.next, &next)) std::abort();
      size_t step = find_timeline_step(scene.name);
      // Its preparing steps, then the scene itself, entered late.
      for (size_t i = start.first_step; i < step; ++i) timeline[i].run();
      ticks.store(next.ticks - kLastStretchFrames);
      timeline[step].run();
    }
  }
  release_shared_buffers();
  set_backend(nullptr);
  return 0;
}
