/*
 * Runs the show on a given backend, which is installed globally for the length of the run, and
 * turns the exit exception into a return code. The offline variant wraps the frame callback to
 * decide when the show ends.
 */
#include "app/show_runner.h"

#include <string>
#include <utility>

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
  // Stays 0 when demo_main_at returns without throwing ProgramExit.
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
  if (!is_last) return run_show_at(backend, start);
  // The run ends as a viewer would end it: Escape goes down with the last
  // frame, and the show leaves through its own check_escape and shutdown.
  std::function<void(const OfflineFrame&)> on_frame = std::move(backend.on_frame);
  // The lambda refers to this function's locals, so it must not outlive the call; the caller's
  // callback is moved back after the run.
  backend.on_frame = [&](const OfflineFrame& frame) {
    if (on_frame) on_frame(frame);
    if (is_last(frame.index)) backend.press_escape_at_frame(frame.index);
  };
  const int code = run_show_at(backend, start);
  backend.on_frame = std::move(on_frame);
  return code;
}
