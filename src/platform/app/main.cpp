// moonlark: plays the show in a window, or renders it offline.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "driver/timeline.h"
#include "platform/app/show_runner.h"
#include "platform/live/live_backend.h"

namespace {

std::string unbuilt_steps_note() {
  std::string names;
  for (size_t i = 0; i < timeline_length; ++i)
    if (!timeline[i].built) names += std::string(names.empty() ? "" : ", ") + timeline[i].name;
  if (names.empty()) return "";
  return "\nNot yet built (a black screen or nothing in their slot): " + names + ".";
}

// stat follows symbolic links, so a link to a directory passes. A path that is missing or cannot
// be examined gives false, just as a plain file does.
bool is_directory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// Parses the command line, then takes one of three paths: offline frames, the device list, or the
// live show. Command-line mistakes return 2 and a bad data directory, a failed listing or a failed
// open returns 1.
int main(int argc, char** argv) {
  CLI::App app{"Moonlark: a 320x200 VGA demo with music, 2 min 15 s."};
  app.footer("Escape or closing the window ends the show." + unbuilt_steps_note());
  app.set_version_flag("--version", std::string("moonlark ") + MOONLARK_VERSION);

  // The options below bind to these locals by reference and are filled in by parse, so they hold
  // only their defaults until then.
  LiveOptions live;
  bool no_sound = false;
  bool list_devices = false;
  std::string data_dir;
  app.add_flag("--no-sound", no_sound, "Run silently (default: sound on)");
  app.add_option("--audio-device", live.audio_device,
                 "Audio output to use (default: the system's default; see --list-audio-devices)");
  app.add_flag("--list-audio-devices", list_devices, "List the audio outputs and exit");
  app.add_flag("--fullscreen", live.fullscreen, "Start in fullscreen (default: a window)");
  // The unit is 320x240 because the 200-row picture is shown at 4:3; scale 2 gives 640x480.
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
  std::string scene_list;
  for (size_t i = 0; i < show_scene_count; ++i) scene_list += std::string(i ? ", " : "") + show_scene_names[i];
  // Names outside the list fail in parse, so the later find_show_start call always gets a scene it
  // knows.
  app.add_option("--start", start_scene, "Start at a scene, with the clock and music where it begins: " + scene_list)
      ->check(CLI::IsMember(std::vector<std::string>(show_scene_names, show_scene_names + show_scene_count)));
  app.add_flag("--loop", loop, "Play the show again and again until Escape (default: once)");
  app.add_option("--data-dir", data_dir,
                 "Look for ember.cmp and moonlark.xm here first (default: data/ beside the "
                 "program, then the built-in copies)");

  FramesOptions frames;
  CLI::App* frames_cmd = app.add_subcommand(
      "frames", "Render the show offline (one tick per frame) as DIR/NNNNNN.png and DIR/frames.csv");
  frames_cmd->add_option("DIR", frames.dir, "Existing directory to write into")->required();
  frames_cmd->add_option("--from", frames.from, "First frame to write (default: 0)")
      ->check(CLI::NonNegativeNumber);
  frames_cmd->add_option("--to", frames.to, "Last frame to write (default: the end of the show)")
      ->check(CLI::NonNegativeNumber);
  // No subcommand means the live show.
  app.require_subcommand(0, 1);

  // CLI11 reports --help and --version as exceptions derived from ParseError. Their handlers must
  // stay ahead of the general one, or both would print as errors and return 2.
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

  // Tested ahead of the branches so that it covers offline rendering as well as the window.
  if (!data_dir.empty() && !is_directory(data_dir)) {
    std::fprintf(stderr, "moonlark: data directory %s does not exist\n", data_dir.c_str());
    return 1;
  }
  // True when the frames subcommand was given. Returning here means no LiveBackend is created and
  // the window and sound options have no effect.
  if (*frames_cmd) {
    frames.data_dir = data_dir;
    return write_frames(frames);
  }
  if (list_devices) {
    std::string error;
    if (!LiveBackend::list_audio_devices(&error)) {
      std::fprintf(stderr, "moonlark: cannot list audio outputs: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }

  live.sound = !no_sound;
  if (integer_scale && stretch) {
    std::fprintf(stderr, "moonlark: --integer-scale and --stretch exclude each other\n");
    return 2;
  }
  // With neither flag the picture keeps 4:3; the test above has already ruled out both being set.
  live.scale_mode = integer_scale ? ScaleMode::kInteger : stretch ? ScaleMode::kStretch : ScaleMode::kAspect;
  // Without --start the defaults hold: step 0 at tick 0. With warp_scene it becomes step 3, the
  // brightness step just before the scene, at tick 1777.
  ShowStart start;
  if (!start_scene.empty()) find_show_start(start_scene.c_str(), &start);
  LiveBackend backend(live);
  std::string error;
  if (!backend.open(&error)) {
    std::fprintf(stderr,
                 "moonlark: %s.\nTo render without a display, use 'moonlark frames DIR'.\n",
                 error.c_str());
    return 1;
  }
  backend.set_data_dirs(data_search_path(data_dir));
  int code = backend.run([&] {
    int show_code;
    // Plays at least once. A repeat needs --loop, a zero result and no quit by the user; it resets
    // the backend first and begins again at the same start, so --loop with --start never returns
    // to the title cards.
    do {
      backend.reset_for_next_show();
      show_code = run_show_at(backend, start);
    } while (loop && show_code == 0 && !backend.user_quit());
    return show_code;
  });
  if (live.stats) backend.print_stats();
  return code;
}
