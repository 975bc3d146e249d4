/*
 * Turns argv into a filled CommandLine, or prints a message and gives an exit code. CLI11 writes
 * many values straight into cl through bound addresses, while choices that depend on one another
 * or on the command go to locals and are moved over after the parse. Leftover arguments are judged
 * first, then --quiet against --verbose; after that control splits into the subcommands, the
 * device list and the show in a window. Each of these sets cl->command and returns -1. The
 * subcommands' option errors also come back through usage_error, so they all end with a fitting
 * usage line.
 */
#include "app/cli/command_line.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "app/cli/licence_text.h"
#include "app/cli/number_option.h"
#include "app/cli/option_errors.h"
#include "app/cli/start_option.h"
#include "app/record/record_command.h"
#include "app/screenshot_folder.h"
#include "driver/position_text.h"
#include "driver/timeline.h"
#include "platform/files.h"

namespace {

// Printed under an error when neither subcommand was parsed; frames and record bring their own
// lines through frames_usage and record_usage.
const char* kMainUsage =
    "usage: moonlark [OPTIONS], moonlark frames DIR [OPTIONS] or moonlark record FILE [OPTIONS]; "
    "see moonlark --help";

// The options of the whole program; every other option of the main command
// is the window's.
constexpr const char* kProgramOptions[] = {"--help", "--version", "--quiet", "--verbose", "--data-dir"};

// The window's options that a subcommand takes; it refuses the others.
struct OfflineUse {
  // Spelled with its dashes, because CLI11's check_name tells a long name from a short or
  // positional one by them.
  const char* name;
  // One column per subcommand; refused_window_option picks the column by its `frames` argument.
  bool frames, record;
};
// A window option that has no row here is refused by both subcommands, so a new one is refused
// offline until it gets a row. A row with false refuses it for that subcommand alone, as --stretch
// is for frames.
constexpr OfflineUse kWindowOptionsOffline[] = {
    {"--no-sound", true, true},  // frames has no sound; record writes a silent soundtrack
    {"--start", true, true},     // as --from, a time
    {"--stretch", false, true},  // as record's own --stretch
};

// check_name matches any name of the option, so one typed as -q is still found through --quiet.
bool is_program_option(const CLI::Option& option) {
  for (const char* name : kProgramOptions)
    if (option.check_name(name)) return true;
  return false;
}

// The first window option given that `command` refuses, or nullptr.
const CLI::Option* refused_window_option(const CLI::App& app, bool frames) {
  // These are the main command's options, including those typed after the subcommand's name, which
  // fall through to it. They come in the order they were added, not the order typed: "frames out
  // --scale 2 --fullscreen" names --fullscreen.
  for (const CLI::Option* option : app.get_options()) {
    // An option left at its default has a count of 0 and cannot be at fault.
    if (option->count() == 0 || is_program_option(*option)) continue;
    bool taken = false;
    for (const OfflineUse& use : kWindowOptionsOffline)
      if (option->check_name(use.name)) taken = frames ? use.frames : use.record;
    if (!taken) return option;
  }
  return nullptr;
}

// An argument the subcommand took for an unknown option though it was
// probably a name: "-x.mp4".
std::string dash_name_hint(const CLI::App& app, const CLI::App& command, int argc, char** argv) {
  // Reads argv itself, from 1 to skip the program's name, and gives the hint for the first
  // argument that looks like an option and that neither command knows.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // CLI11 takes everything after -- as a plain argument, so a leading dash there was not
    // misread.
    if (arg == "--") return "";
    // Plain words and a lone "-" are not read as options.
    if (arg.size() < 2 || arg[0] != '-') continue;
    // "--size=640x480" is looked up as "--size"; without a '=' find gives npos and substr keeps
    // the whole argument.
    const std::string name = arg.substr(0, arg.find('='));
    if (app.get_option_no_throw(name) || command.get_option_no_throw(name)) continue;
    return "\n'" + arg + "' starts with '-' and is read as an option; to name a file that starts with '-', "
           "write ./" + arg + " or put -- before it";
  }
  return "";
}

// Gives back 2 every time, so callers can return its result directly as the exit code. The usage
// goes on a line of its own, after a message that may itself hold a line break.
int usage_error(const std::string& message, const std::string& usage) {
  std::fprintf(stderr, "moonlark: %s\n%s\n", message.c_str(), usage.c_str());
  return 2;
}

// The main help's closing part: how positions are written, the scenes, the keys.
std::string main_footer() {
  // The positions and scenes come from the same driver functions as in the frames help, so the two
  // helps cannot drift apart. The keys are written out here by hand and must follow any change to
  // the key handling.
  return "These options may also follow frames or record; those of the window that mean nothing there "
         "are refused.\n\nPositions (--start, the --from and --to of frames and record, the page's ?t=):\n" +
         position_forms_text() + "\nScenes:\n" + scene_table_text() +
         "\nKeys (the window's and the page's):\n"
         "  Space, p           pause or resume\n"
         "  Left, Right        seek 5 s back or forward; with Shift, 1 s\n"
         "  mouse wheel        seek 10 s forward (up) or back (down)\n"
         "  Page Up            to the start of the scene shown, or of the one before within 5 s of it\n"
         "  Page Down          to the start of the next scene; in the last scene, to the last frame\n"
         "  , and .            one frame back or forward, pausing\n"
         "  Home               to the start of the show\n"
         "  o                  show the timeline for 3 s (it also shows for 2 s after a seek and while the\n"
         "                     mouse moves, and stays while paused; click or drag on it to seek)\n"
         "  m                  mute or unmute\n"
         "  9, 0               volume down or up by 5 %, from 0 to 100 %\n"
         "  f, F11, Alt+Enter  fullscreen or back (so does a double-click on the picture)\n"
         "  s, F12             save a screenshot (see --screenshot-dir); with a view shown, also NAME-view.png\n"
         "  i, Shift+i         in the window: the next or previous \"how it's made\" view of the scene shown,\n"
         "                     then the plain picture again (see frames --view)\n"
         "  ?, h               show or hide the list of keys\n"
         "  q, Escape          end the show (so does closing the window)\n\n" +
         licence_text() + "\n";
}

}  // namespace

// Options are bound to the addresses of cl's members and of locals in this function, so these must
// stay in place until app.parse returns. On an error *cl may already be partly filled, so a caller
// should use it only after -1.
int parse_command_line(int argc, char** argv, CommandLine* cl) {
  CLI::App app{"Moonlark: a 320x200 VGA demo with music, 2 min 15 s."};
  // CLI11 throws CallForVersion when it meets this flag; the catch below prints the text and gives
  // the exit code.
  app.set_version_flag("--version", std::string("moonlark ") + MOONLARK_VERSION + "\n" + licence_text());
  // The program's options also work after a subcommand's name.
  app.fallthrough();
  // Arguments nobody takes are collected, not thrown at once, so the message
  // can name the option that was probably meant; the subcommands inherit it.
  app.allow_extras();

  // Two flags rather than one level, so that giving both can be noticed after the parse.
  bool quiet = false, verbose = false;
  app.add_flag("-q,--quiet", quiet, "Print only errors (default: warnings and notes too)");
  app.add_flag("-v,--verbose", verbose,
               "Also print what is used: the data files, the audio device and its buffer, the "
               "renderer, the export's ffmpeg command lines (default: off)");
  // Stored once for the program and copied later into the options of whichever command runs.
  app.add_option("--data-dir", cl->data_dir,
                 "Look for ember.cmp and moonlark.xm here first (default: data/ beside the "
                 "program, then the built-in copies)")
      ->type_name("DIR");
  bool no_sound = false, list_devices = false;
  app.add_flag("--no-sound", no_sound, "Run silently (default: the saved setup, else sound on)");
  app.add_option("--audio-device", cl->show.live.audio_device,
                 "Audio output to use (default: the saved setup, else the system's default; see "
                 "--list-audio-devices)")
      ->type_name("NAME");
  add_sound_setup_options(app, &cl->show.sound_setup);
  app.add_flag("--list-audio-devices", list_devices, "List the audio outputs and exit");
  app.add_flag("--fullscreen", cl->show.live.fullscreen, "Start in fullscreen (default: a window)");
  // IsMember lets only the two words through, so the code after the parse tests for one of them
  // and takes the other as given. The initial value has to be one of the two as well.
  std::string display_rate = "auto";
  app.add_option("--display-rate", display_rate,
                 "Fullscreen's refresh rate: auto takes a 70 Hz or 140 Hz mode at the desktop's "
                 "resolution when the display lists one, so every frame shows for the same number of "
                 "refreshes, and gives the desktop its mode back on leaving; desktop keeps the "
                 "desktop's mode (default: auto)")
      ->check(CLI::IsMember({"auto", "desktop"}));
  std::string vsync = "on";
  app.add_option("--vsync", vsync,
                 "on: each frame waits for the display's refresh; off: each frame goes up as it is drawn, "
                 "for a display with adaptive sync (variable refresh) that refreshes when a frame "
                 "arrives; elsewhere off tears (default: on)")
      ->check(CLI::IsMember({"on", "off"}));
  // A number outside 1 to 16 is thrown from the option's callback during the parse, and so ends in
  // the ParseError handler below.
  add_whole_number_option(app, "--scale", &cl->show.live.scale, 1, 16,
                          "Window size as a multiple of 320x240 (default: 3, 960x720)");
  // Kept as two flags until both are known, then folded into one ScaleMode. record also needs the
  // plain stretch flag.
  bool integer_scale = false, stretch = false;
  // Holds any position, not just a scene: 1:05 and #140 arrive here as well.
  std::string start_scene;
  app.add_flag("--integer-scale", integer_scale,
               "Make each source pixel kx by ky output pixels, whole numbers as large as fit with ky "
               "nearest 1.2 kx (the 4:3 shape), never wider than tall: 3x3 at 960x720, 5x6 at 1600x1200, "
               "5x5 at 1920x1080; implies --filter nearest (default: the largest 4:3 picture that fits)");
  app.add_flag("--stretch", stretch, "Stretch the picture to fill the window (default: 4:3, letterboxed)");
  app.add_flag("--unthrottled", cl->show.live.unthrottled,
               "Let unpaced scenes draw as fast as they can (default: one frame per retrace)");
  app.add_flag("--blend", cl->show.live.blend,
               "On a display whose refresh rate is no multiple of 70 Hz, show at each refresh the two "
               "frames around its time mixed by their weights: soft, even motion a frame behind, for "
               "those who prefer it to judder; frames, record and screenshots never blend (default: off)");
  app.add_flag("--stats", cl->show.live.stats,
               "At exit, print frames drawn and presented, the longest gap, CPU use and the "
               "clock's offset from the sound (default: off)");
  std::string filter = "sharp";
  app.add_option("--filter", filter,
                 "Scaling: sharp (whole multiple, then smoothed to the size: every pixel the same "
                 "size) or nearest (plain nearest-neighbour; --integer-scale implies it) (default: sharp)")
      ->check(CLI::IsMember({"sharp", "nearest"}));
  app.add_option("--start", start_scene,
                 "Start here, with the music there: a time (65.25, 12.5s, 1:05), a frame (#140) or a "
                 "scene (see Positions and Scenes below) (default: the beginning)")
      ->type_name("POS");
  app.add_flag("--paused", cl->show.live.paused, "Start paused on the first frame (default: playing)");
  // Found when F12 is pressed (or the help names it), not at every start.
  cl->show.live.default_screenshot_dir = default_screenshot_folder;
  // Added without a description, because writing one means finding the folder; the pointer is kept
  // so the help handler can fill it in.
  CLI::Option* screenshot_dir = app.add_option("--screenshot-dir", cl->show.live.screenshot_dir)->type_name("DIR");
  // When no folder can be found, the reason takes its place in the help text.
  auto describe_screenshot_dir = [&] {
    std::string why;
    const std::string folder = default_screenshot_folder(&why);
    screenshot_dir->description("Where s and F12 save screenshots, made if missing (default: the pictures folder's "
                                "moonlark folder, " + (folder.empty() ? why : folder) + ")");
  };
  app.add_flag("--loop", cl->show.loop,
               "Play the show again and again until q or Escape; the first pass starts at --start, every "
               "later one at the beginning of the show (default: once)");

  // Added after fallthrough and allow_extras are set, since CLI11 copies such settings into a
  // subcommand when it is created.
  CLI::App* frames_cmd = add_frames_command(app, &cl->frames);
  CLI::App* record_cmd = add_record_command(app, &cl->record);
  // None means the show in a window; frames and record cannot be given together.
  app.require_subcommand(0, 1);
  // Set last, so the subcommands' help does not inherit it.
  app.footer(main_footer());

  // Also called after a failed parse, where parsed() tells which subcommand the error concerns.
  auto usage_of = [&]() -> std::string {
    if (frames_cmd->parsed()) return frames_usage();
    if (record_cmd->parsed()) return record_usage();
    return kMainUsage;
  };
  // The options that could have been meant: the program's and the command's.
  auto in_reach = [&]() -> std::vector<const CLI::App*> {
    // Both sets count, because the main command's options may stand after the subcommand's name.
    if (frames_cmd->parsed()) return {&app, frames_cmd};
    if (record_cmd->parsed()) return {&app, record_cmd};
    return {&app};
  };
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    // Must come before app.exit, which prints the help with the description as it stands then. The
    // help and version exceptions derive from ParseError, so their handlers have to stand ahead of
    // the general one.
    describe_screenshot_dir();
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::string hint;
    // Only when the name is missing: "record -x.mp4" was meant as a name.
    if (frames_cmd->parsed() && cl->frames.dir.empty()) hint = dash_name_hint(app, *frames_cmd, argc, argv);
    // An empty file means CLI11 found no FILE argument, as when "-x.mp4" was set aside as an
    // unknown option.
    if (record_cmd->parsed() && cl->record.file.empty()) hint = dash_name_hint(app, *record_cmd, argc, argv);
    std::string message = e.what();
    // CLI11's text for a missing value is replaced by one that says what the option needs; if no
    // known option is found in it, the original text stays.
    if (e.get_name() == "ArgumentMismatch")
      if (std::string needs = missing_value_message(message, in_reach()); !needs.empty()) message = needs;
    return usage_error(message + hint, usage_of());
  }
  // allow_extras makes CLI11 accept unknown arguments silently, so without this check a mistyped
  // option would be ignored. The argument true also collects those left over in the subcommand.
  if (std::string extra = extras_message(app.remaining(true), in_reach()); !extra.empty())
    return usage_error(extra, usage_of());

  if (quiet && verbose) return usage_error("--quiet and --verbose exclude each other", usage_of());
  cl->verbosity = quiet ? Verbosity::kQuiet : verbose ? Verbosity::kVerbose : Verbosity::kNormal;

  if (frames_cmd->parsed() || record_cmd->parsed()) {
    const bool frames = frames_cmd->parsed();
    const char* command = frames ? "frames" : "record";
    // With "frames out --scale 2", --scale has a count of 1 and no row in the table, so the run
    // ends here.
    if (const CLI::Option* option = refused_window_option(app, frames))
      return usage_error(std::string(command) + ": " + option->get_name() + " is for the show in a window; " +
                             command + " renders offline without it",
                         usage_of());
    // --start keeps its meaning, a time, whatever a bare --from means here.
    const std::string& from = frames ? cl->frames.from_text : cl->record.from;
    // The main command took --start, so its text is handed to the subcommand's own field. With
    // --from as well there would be two starting points.
    if (!start_scene.empty()) {
      if (!from.empty()) return usage_error(std::string(command) + ": give --from or --start, not both", usage_of());
      (frames ? cl->frames.start_text : cl->record.start) = start_scene;
    }
    std::string error;
    if (frames) {
      cl->command = CommandLine::Command::kFrames;
      cl->frames.data_dir = cl->data_dir;
      error = check_frames_options(&cl->frames);
    } else {
      cl->command = CommandLine::Command::kRecord;
      // The shared values are copied before make_record_plan, which checks cl->record as a whole.
      cl->record.data_dir = cl->data_dir;
      // The flag may have been taken by the main command or by record's own option; either one is
      // enough.
      cl->record.stretch = cl->record.stretch || stretch;
      cl->record.no_sound = no_sound;
      // Only the error and the container are used here; the plan itself is dropped on return.
      RecordPlan plan;
      error = make_record_plan(cl->record, &plan);
      // A sound file has no picture: the picture's options are refused, as
      // --no-sound is, never ignored.
      if (error.empty() && plan.container == Container::kWav) {
        for (const char* name : {"--size", "--fps", "--stretch"}) {
          // A name may belong to record, to the main command or to both, and get_option_no_throw
          // gives nullptr where it is absent. Counting both finds --stretch on either side of the
          // word record.
          const CLI::Option* own = record_cmd->get_option_no_throw(name);
          const CLI::Option* window = app.get_option_no_throw(name);
          if (!(own && own->count() > 0) && !(window && window->count() > 0)) continue;
          error = std::string(name) + " is for a video; the .wav is the sound alone";
          break;
        }
      }
    }
    if (!error.empty()) return usage_error(std::string(command) + ": " + error, usage_of());
    return -1;
  }

  // Comes before the checks of the window options, so contradictory ones do not stop the list.
  // With a subcommand this is not reached: the table has no row for the option, so it is refused
  // above.
  if (list_devices) {
    cl->command = CommandLine::Command::kListAudioDevices;
    return -1;
  }
  if (integer_scale && stretch) return usage_error("--integer-scale and --stretch exclude each other", kMainUsage);
  cl->show.live.scale_mode = integer_scale ? ScaleMode::kInteger : stretch ? ScaleMode::kStretch : ScaleMode::kAspect;
  cl->show.live.display_rate = display_rate == "desktop" ? DisplayRate::kDesktop : DisplayRate::kAuto;
  cl->show.live.vsync = vsync == "on";
  // --integer-scale wins even over an explicit "--filter sharp".
  cl->show.live.filter = filter == "nearest" || integer_scale ? ScaleFilter::kNearest : ScaleFilter::kSharp;
  if (!start_scene.empty()) {
    // A scene name and a time or frame fill different parts of show.start; without --start it
    // keeps its initial value.
    if (std::string error = parse_start_option(start_scene, &cl->show.start); !error.empty())
      return usage_error(error, kMainUsage);
  }
  cl->show.data_dir = cl->data_dir;
  cl->show.sound_setup.no_sound = no_sound;
  cl->show.sound_setup.audio_device = cl->show.live.audio_device;
  // Records that the option was typed, which the name alone cannot show when it is empty.
  cl->show.sound_setup.audio_device_given = app.count("--audio-device") > 0;
  cl->command = CommandLine::Command::kShow;
  return -1;
}
