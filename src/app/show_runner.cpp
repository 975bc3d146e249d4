/*
 * Runs the show on a backend that is set through set_backend for the length of the run, and turns
 * the ProgramExit that ends it into an exit code; a plain return counts as 0.
 */
#include "app/show_runner.h"

#include <string>

#include "driver/demo.h"
#include "driver/timeline.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/offline/offline_backend.h"

std::vector<std::string> data_search_path(const std::string& data_dir) {
  std::vector<std::string> dirs;
  if (!data_dir.empty()) dirs.push_back(data_dir);
  const std::string program_dir = program_directory();
  if (!program_dir.empty()) dirs.push_back(program_dir + "/data");
  return dirs;
}

int run_show(Backend& backend) { return run_show_at(backend, ShowStart{}); }

int run_show_at(Backend& backend, const ShowStart& start) {
  set_backend(&backend);
  int code = 0;
  try {
    demo_main_at(start);
  } catch (const ProgramExit& e) {
    code = e.code;
  }
  set_backend(nullptr);
  return code;
}

int run_offline_show(OfflineBackend& backend, const ShowStart& start,
                     const std::function<bool(int64_t frame)>& is_last) {
  if (is_last) {
    backend.after_frame = [&is_last](int64_t frame) {
      if (is_last(frame)) shutdown();
    };
  }
  const int code = run_show_at(backend, start);
  // The callback holds a reference to the caller's `is_last`, so it must not stay in the backend
  // after this call.
  backend.after_frame = nullptr;
  return code;
}
