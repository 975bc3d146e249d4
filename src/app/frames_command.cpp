#include "app/frames_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "app/show_runner.h"
#include "driver/timeline.h"
#include "platform/offline/offline_backend.h"
#include "platform/png_writer.h"

CLI::App* add_frames_command(CLI::App& app, FramesOptions* options) {
  CLI::App* cmd = app.add_subcommand(
      "frames", "Render the show offline (one tick per frame) as DIR/NNNNNN.png and DIR/frames.csv");
  cmd->add_option("DIR", options->dir, "Existing directory to write into")->required();
  cmd->add_option("--from", options->from, "First frame to write (default: 0)")
      ->check(CLI::NonNegativeNumber);
  cmd->add_option("--to", options->to, "Last frame to write (default: the end of the show)")
      ->check(CLI::NonNegativeNumber);
  return cmd;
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
  std::string failure;
  backend.on_frame = [&](const OfflineFrame& frame) {
    if (!failure.empty() || frame.index < options.from) return;
    if (options.to >= 0 && frame.index > options.to) return;
    char name[32];
    std::snprintf(name, sizeof name, "/%06lld.png", static_cast<long long>(frame.index));
    std::string error;
    if (!write_indexed_png(options.dir + name, frame.screen, *frame.dac, &error)) {
      failure = error;
      return;
    }
    std::fprintf(csv, "%lld,%d,%s\n", static_cast<long long>(frame.index), frame.ticks, frame.step);
  };
  int code = run_offline_show(backend, ShowStart{}, [&](int64_t frame) {
    return options.to >= 0 && frame >= options.to;
  });
  bool csv_ok = std::fflush(csv) == 0;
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
