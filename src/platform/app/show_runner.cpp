/*
 * Runs the show against one backend and turns the exception that ends it into an exit code; the
 * frame export is built on top of that. write_frames hooks a callback into an offline backend, so
 * a finished frame in the chosen range goes to a PNG and then to a row in frames.csv. The table
 * grows under a temporary name and gets its final name only after the run and the writes have
 * succeeded.
 */
#include "platform/app/show_runner.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "driver/demo.h"
#include "driver/shared.h"
#include "driver/timeline.h"
#include "platform/backend.h"
#include "platform/offline/offline_backend.h"
#include "platform/png_writer.h"

std::vector<std::string> data_search_path(const std::string& data_dir) {
  std::vector<std::string> dirs;
  if (!data_dir.empty()) dirs.push_back(data_dir);
  char exe[PATH_MAX];
  // readlink adds no terminator, so one byte of the buffer is kept back for it.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    exe[n] = '\0';
    std::string path(exe);
    size_t slash = path.rfind('/');
    if (slash != std::string::npos) dirs.push_back(path.substr(0, slash) + "/data");
  }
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
  // Cleared after a normal return and after ProgramExit alike, since the caller owns the backend
  // and may destroy it next.
  set_backend(nullptr);
  return code;
}

int write_frames(const FramesOptions& options) {
  struct stat st {};
  if (stat(options.dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "moonlark: frames: %s is not a directory\n", options.dir.c_str());
    return 1;
  }
  std::string csv_path = options.dir + "/frames.csv";
  std::string csv_tmp = csv_path + ".part";
  FILE* csv = std::fopen(csv_tmp.c_str(), "w");
  if (!csv) {
    std::fprintf(stderr, "moonlark: frames: cannot write %s: %s\n", csv_path.c_str(), std::strerror(errno));
    return 1;
  }
  std::fprintf(csv, "frame,ticks,step\n");

  OfflineBackend backend;
  backend.set_data_dirs(data_search_path(options.data_dir));
  backend.set_ticks_source(&ticks);
  std::string failure;
  backend.on_frame = [&](const OfflineFrame& frame) {
    // The first failure is kept and later frames are skipped, while the show itself runs on to its
    // end.
    if (!failure.empty() || frame.index < options.from) return;
    if (options.to >= 0 && frame.index > options.to) return;
    char name[32];
    // Frame 42 becomes /000042.png; the padding makes names sort in frame order up to 999999.
    std::snprintf(name, sizeof name, "/%06lld.png", static_cast<long long>(frame.index));
    std::string error;
    if (!write_indexed_png(options.dir + name, frame.screen, *frame.dac, &error)) {
      failure = error;
      return;
    }
    std::fprintf(csv, "%lld,%d,%s\n", static_cast<long long>(frame.index), frame.ticks, frame.step);
  };
  // Past the last frame asked for, Escape ends the show through shutdown.
  if (options.to >= 0) backend.press_escape_at_frame(options.to);
  int code = run_show(backend);
  bool csv_ok = std::fflush(csv) == 0;
  // fclose stands first in the expression so that the file is closed even when the flush failed.
  csv_ok = std::fclose(csv) == 0 && csv_ok;
  if (!failure.empty() || !csv_ok) {
    std::remove(csv_tmp.c_str());
    std::fprintf(stderr, "moonlark: frames: %s\n",
                 failure.empty() ? "cannot write frames.csv" : failure.c_str());
    return 1;
  }
  if (code != 0) {
    std::remove(csv_tmp.c_str());
    return code;
  }
  if (std::rename(csv_tmp.c_str(), csv_path.c_str()) != 0) {
    std::fprintf(stderr, "moonlark: frames: cannot write %s\n", csv_path.c_str());
    return 1;
  }
  return 0;
}
