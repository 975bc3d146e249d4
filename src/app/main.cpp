// moonlark: the command line (command_line.h) and what it asks for: the show
// in a window (live_show.h), or rendered offline (frames_command.h, record.h).
#include <cstdio>
#include <string>
#include <vector>

#include "app/cli/command_line.h"
#include "app/frames_command.h"
#include "app/last_resort.h"
#include "app/live_show.h"
#include "app/record/record.h"
#include "app/standard_streams.h"
#include "platform/files.h"
#include "platform/live/live_backend.h"
#include "platform/messages.h"
#include "platform/process.h"

namespace {

int run(int argc, char** argv) {
  // UTF-8 whatever the system's code page, so file names in any script work.
  std::vector<std::string> args = utf8_arguments(argc, argv);
  std::vector<char*> arg_pointers;
  for (std::string& a : args) arg_pointers.push_back(a.data());
  arg_pointers.push_back(nullptr);
  CommandLine cl;
  if (int code = parse_command_line(static_cast<int>(args.size()), arg_pointers.data(), &cl); code >= 0)
    return code;
  set_verbosity(cl.verbosity);
  if (!cl.data_dir.empty()) {
    if (std::string what = not_a_directory(cl.data_dir); !what.empty()) {
      std::fprintf(stderr, "moonlark: data directory %s %s\n", cl.data_dir.c_str(), what.c_str());
      return 1;
    }
  }
  switch (cl.command) {
    case CommandLine::Command::kFrames: return write_frames(cl.frames);
    case CommandLine::Command::kRecord: return record_show(cl.record);
    case CommandLine::Command::kListAudioDevices: {
      std::string error;
      if (!LiveBackend::list_audio_devices(&error)) {
        std::fprintf(stderr, "moonlark: cannot list audio outputs: %s\n", error.c_str());
        return 1;
      }
      return 0;
    }
    case CommandLine::Command::kShow: break;
  }
  return play_live_show(cl.show);
}

}  // namespace

int main(int argc, char** argv) {
  attach_parent_console();
  // Before any file is opened: a closed standard stream's descriptor would
  // otherwise go to an output file, and log lines into it.
  if (!guard_standard_streams()) return 1;
  return run_with_last_resort([&] { return run(argc, argv); });
}
