// Fuzz target: the command line. The program's own main() parses the
// arguments (NUL-separated in the input) and dispatches, but nothing runs a
// show: the linker sends the calls that would (write_frames, run_show_at,
// opening the window, listing audio outputs) to the stand-ins below, which
// check what the parser handed over.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/frames_command.h"
#include "app/show_runner.h"
#include "driver/timeline.h"
#include "platform/live/live_backend.h"

int moonlark_main(int argc, char** argv);  // main.cpp, renamed in this build

namespace {
[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "command line: %s\n", what);
  std::abort();
}
}  // namespace

extern "C" {
// write_frames(const FramesOptions&)
int __wrap__Z12write_framesRK13FramesOptions(const FramesOptions& options) {
  // An empty DIR is passed on: write_frames refuses it as not a directory.
  if (options.from < 0) fail("negative --from");
  if (options.to < -1) fail("negative --to");
  return 0;
}
// run_show_at(Backend&, const ShowStart&)
int __wrap__Z11run_show_atR7BackendRK9ShowStart(Backend&, const ShowStart& start) {
  if (start.first_step >= timeline_length) fail("a start past the timeline");
  return 0;
}
// LiveBackend::open(std::string*): no window is ever opened.
bool __wrap__ZN11LiveBackend4openEPNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE(LiveBackend*,
                                                                                        std::string* error) {
  *error = "no display while fuzzing";
  return false;
}
// LiveBackend::run(const std::function<int()>&)
int __wrap__ZN11LiveBackend3runERKSt8functionIFivEE(LiveBackend*, const void*) { fail("a show was run"); }
// LiveBackend::list_audio_devices(std::string*)
bool __wrap__ZN11LiveBackend18list_audio_devicesEPNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE(std::string*) {
  return true;
}
}

// --save-setup writes the saved setup: into a directory of our own, removed
// at exit, never the user's.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static std::string config = "/tmp/moonlark-fuzz-config-XXXXXX";
  if (!mkdtemp(config.data())) std::abort();
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  setenv("HOME", config.c_str(), 1);
  std::atexit([] { std::filesystem::remove_all(config); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args{"moonlark"};
  std::string current;
  for (size_t i = 0; i < size && args.size() < 40; ++i) {
    if (data[i] == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(data[i]);
    }
  }
  if (!current.empty()) args.push_back(current);
  // Commands that write where they are told (a video) are left out.
  for (const std::string& a : args)
    if (a == "record") return -1;
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int code = moonlark_main(static_cast<int>(args.size()), argv.data());
  if (code < 0 || code > 2) fail("an exit status other than 0, 1 or 2");
  return 0;
}
