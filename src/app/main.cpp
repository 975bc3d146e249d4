// moonlark: plays the show in a window, or renders it offline.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "app/command_line.h"
#include "app/frames_command.h"
#include "app/record.h"
#include "app/show_runner.h"
#include "app/sound_setup.h"
#include "platform/live/live_backend.h"
#include "platform/messages.h"

namespace {

// "" when `path` is a directory we can look in, else what it is instead.
std::string not_a_directory(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return errno == ENOENT ? "does not exist" : std::strerror(errno);
  return S_ISDIR(st.st_mode) ? "" : "is not a directory";
}

int play(CommandLine& cl) {
  SetupChoice sound_choice;
  if (auto code = initial_sound_choice(cl.sound_setup, &sound_choice)) return *code;
  cl.live.sound = sound_choice.sound;
  cl.live.audio_device = sound_choice.audio_device;
  LiveBackend backend(cl.live);
  std::string error;
  if (!backend.open(&error)) {
    std::fprintf(stderr, "moonlark: %s.\nTo render without a display, use 'moonlark frames DIR'.\n",
                 error.c_str());
    return 1;
  }
  if (auto code = run_sound_setup(backend, cl.sound_setup, &sound_choice)) return *code;
  backend.set_data_dirs(data_search_path(cl.data_dir));
  int code = backend.run([&] {
    int show_code;
    do {
      backend.reset_for_next_show();
      show_code = run_show_at(backend, cl.start);
    } while (cl.loop && show_code == 0 && !backend.user_quit());
    return show_code;
  });
  if (cl.live.stats) backend.print_stats();
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine cl;
  if (int code = parse_command_line(argc, argv, &cl); code >= 0) return code;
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
  return play(cl);
}
