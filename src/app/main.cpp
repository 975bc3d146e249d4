// moonlark: the command line. Plays the show in a window (live_show.h), or
// renders it offline (frames_command.h, record.h).
#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "app/frames_command.h"
#include "app/live_show.h"
#include "app/record.h"
#include "app/record_command.h"
#include "app/sound_setup.h"
#include "driver/timeline.h"
#include "platform/live/live_backend.h"

namespace {

bool is_directory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Moonlark: a 320x200 VGA demo with music, 2 min 15 s."};
  app.footer("Keys: Escape ends the show (so does closing the window); F11 or Alt+Enter toggles "
             "fullscreen; F12 saves a screenshot in the current directory.");
  app.set_version_flag("--version", std::string("moonlark ") + MOONLARK_VERSION);

  LiveOptions live;
  bool no_sound = false;
  bool list_devices = false;
  std::string data_dir;
  app.add_flag("--no-sound", no_sound, "Run silently (default: the saved setup, else sound on)");
  app.add_option("--audio-device", live.audio_device,
                 "Audio output to use (default: the saved setup, else the system's default; see "
                 "--list-audio-devices)");
  SoundSetupOptions sound_setup;
  add_sound_setup_options(app, &sound_setup);
  app.add_flag("--list-audio-devices", list_devices, "List the audio outputs and exit");
  app.add_flag("--fullscreen", live.fullscreen, "Start in fullscreen (default: a window)");
  app.add_option("--scale", live.scale, "Window size as a multiple of 320x240 (default: 3, 960x720)")
      ->check(CLI::Range(1, 16));
  bool integer_scale = false, stretch = false, loop = false;
  std::string start_scene;
  app.add_flag("--integer-scale", integer_scale,
               "Scale by the largest whole multiple of 320x240 that fits (default: fill at 4:3)");
  app.add_flag("--stretch", stretch, "Stretch the picture to fill the window (default: 4:3, letterboxed)");
  app.add_flag("--unthrottled", live.unthrottled,
               "Let unpaced scenes draw as fast as they can (default: one frame per retrace)");
  app.add_flag("--stats", live.stats,
               "At exit, print frames drawn and presented, the longest gap, CPU use and the "
               "clock's offset from the sound (default: off)");
  app.add_option("--start", start_scene,
                 "Start at a scene, with the clock and the music where it begins (default: title_cards)")
      ->check(CLI::IsMember(std::vector<std::string>(show_scene_names, show_scene_names + show_scene_count)));
  app.add_flag("--loop", loop, "Play the show again and again until Escape (default: once)");
  app.add_option("--data-dir", data_dir,
                 "Look for ember.cmp and moonlark.xm here first (default: data/ beside the "
                 "program, then the built-in copies)");

  FramesOptions frames;
  CLI::App* frames_cmd = add_frames_command(app, &frames);
  RecordOptions record;
  CLI::App* record_cmd = add_record_command(app, &record);
  app.require_subcommand(0, 1);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "moonlark: %s\nusage: moonlark [OPTIONS] [frames DIR [--from N] [--to N]]; "
                 "see moonlark --help\n", e.what());
    return 2;
  }

  if (!data_dir.empty() && !is_directory(data_dir)) {
    std::fprintf(stderr, "moonlark: data directory %s does not exist\n", data_dir.c_str());
    return 1;
  }
  if (*frames_cmd) {
    frames.data_dir = data_dir;
    return write_frames(frames);
  }
  if (*record_cmd) {
    record.data_dir = data_dir;
    return record_show(record);
  }
  if (list_devices) {
    std::string error;
    if (!LiveBackend::list_audio_devices(&error)) {
      std::fprintf(stderr, "moonlark: cannot list audio outputs: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }

  if (integer_scale && stretch) {
    std::fprintf(stderr, "moonlark: --integer-scale and --stretch exclude each other\n");
    return 2;
  }
  live.scale_mode = integer_scale ? ScaleMode::kInteger : stretch ? ScaleMode::kStretch : ScaleMode::kAspect;
  LiveShowOptions show;
  show.live = live;
  if (!start_scene.empty()) find_show_start(start_scene.c_str(), &show.start);
  show.loop = loop;
  show.data_dir = data_dir;
  show.sound_setup = sound_setup;
  show.sound_setup.no_sound = no_sound;
  show.sound_setup.audio_device = live.audio_device;
  show.sound_setup.audio_device_given = app.count("--audio-device") > 0;
  return play_live_show(show);
}
