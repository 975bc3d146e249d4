// The moonlark command line: the frames output and option handling, run as a
// user would run the program (cli_output_test.cpp has what it says and leaves
// behind).
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "cli_fixtures.h"
#include "support/fixtures.h"

namespace {

using namespace cli_fixtures;

struct Png {
  int width = 0, height = 0, color_type = -1, bit_depth = 0;
  png_uint_32 phys_x = 0, phys_y = 0;
  int phys_unit = -1;  // -1: no pHYs chunk
  std::vector<png_color> palette;
  std::vector<uint8_t> pixels;
};

Png read_png(const std::string& path) {
  Png result;
  FILE* fp = std::fopen(path.c_str(), "rb");
  if (!fp) return result;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(fp);
    return Png{};
  }
  png_init_io(png, fp);
  png_read_info(png, info);
  result.width = static_cast<int>(png_get_image_width(png, info));
  result.height = static_cast<int>(png_get_image_height(png, info));
  result.color_type = png_get_color_type(png, info);
  result.bit_depth = png_get_bit_depth(png, info);
  if (png_get_valid(png, info, PNG_INFO_pHYs))
    png_get_pHYs(png, info, &result.phys_x, &result.phys_y, &result.phys_unit);
  png_colorp plte;
  int count = 0;
  if (png_get_PLTE(png, info, &plte, &count)) result.palette.assign(plte, plte + count);
  result.pixels.resize(static_cast<size_t>(result.width) * result.height);
  for (int y = 0; y < result.height; ++y) png_read_row(png, result.pixels.data() + y * result.width, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(fp);
  return result;
}

TEST_F(Cli, FramesWritesIndexedPngsWithTheDacPaletteAndACsv) {
  // Frames 140..142 hold the first title card at full brightness.
  Result r = moonlark(data_arg() + "frames " + out.path() + " --from 140 --to 142");
  ASSERT_EQ(r.code, 0) << r.out;
  std::ifstream csv(out.file("frames.csv"));
  std::stringstream text;
  text << csv.rdbuf();
  EXPECT_EQ(text.str(), "frame,ticks,step\n140,140,title_cards\n141,141,title_cards\n142,142,title_cards\n");
  EXPECT_FALSE(std::ifstream(out.file("000139.png")).good());
  EXPECT_FALSE(std::ifstream(out.file("000143.png")).good());
  Png png = read_png(out.file("000141.png"));
  ASSERT_EQ(png.width, 320);
  ASSERT_EQ(png.height, 200);
  EXPECT_EQ(png.color_type, PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(png.bit_depth, 8);
  // Each pixel 1.2 times as tall as wide: 6 across a unit, 5 down, no unit.
  EXPECT_EQ(png.phys_x, 6u);
  EXPECT_EQ(png.phys_y, 5u);
  EXPECT_EQ(png.phys_unit, PNG_RESOLUTION_UNKNOWN);
  ASSERT_EQ(png.palette.size(), 256u);
  // Card 1 holds the last fade-in level, 63: colour i is grey (i * 63 * 8) >> 8,
  // written to 8 bits as (c << 2) | (c >> 4).
  for (int i = 0; i < 32; ++i) {
    int c = (i * 63 * 8) >> 8;
    EXPECT_EQ(png.palette[i].red, (c << 2) | (c >> 4)) << i;
    EXPECT_EQ(png.palette[i].green, png.palette[i].red);
  }
  // Colour 255 is white from start-up.
  EXPECT_EQ(png.palette[255].red, 255);
  // The card's ink is on screen, the border is background.
  int ink = 0;
  for (uint8_t p : png.pixels) ink += p > 0;
  EXPECT_GT(ink, 300);
  EXPECT_EQ(png.pixels[0], 0);
}

TEST_F(Cli, OptionsBehaveAsUsersExpect) {
  // None of these starts a show: each ends at once.
  const auto moonlark = [](const std::string& args) { return ::moonlark(args, 10); };
  Result help = moonlark("--help");
  EXPECT_EQ(help.code, 0);
  for (const char* option : {"--no-sound", "--audio-device", "--list-audio-devices", "--fullscreen",
                             "--scale", "--data-dir", "--version", "frames"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  Result version = moonlark("--version");
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out.rfind("moonlark ", 0), 0u) << version.out;
  Result wrong = moonlark("--no-such-option");
  EXPECT_EQ(wrong.code, 2);
  EXPECT_NE(wrong.out.find("usage"), std::string::npos) << wrong.out;
  EXPECT_EQ(moonlark("--scale 0").code, 2);
  EXPECT_EQ(moonlark("frames").code, 2) << "frames needs a directory";
  for (const char* key : {"Space", "with Shift, 1 s", "Page Up", "Home", "q, Escape", "mute or unmute"})
    EXPECT_NE(help.out.find(key), std::string::npos) << key;
  // The keys are for the window: only the main help lists them.
  EXPECT_NE(help.out.find("Keys"), std::string::npos);
  // Every viewer key the window has, each with what it does.
  for (const char* key : {"Space, p ", "Left, Right ", "mouse wheel ", "Page Up ", "Page Down ", ", and . ",
                          "Home ", "o ", "m ", "9, 0 ", "f, F11, Alt+Enter ", "double-click", "s, F12 ",
                          "q, Escape "})
    EXPECT_NE(help.out.find(key), std::string::npos) << key << " in\n" << help.out;
  for (const char* command : {"frames --help", "record --help"}) {
    Result sub = moonlark(command);
    EXPECT_EQ(sub.code, 0) << command;
    EXPECT_EQ(sub.out.find("Keys ("), std::string::npos) << command << "\n" << sub.out;
  }
  EXPECT_NE(moonlark("record --help").out.find("twice"), std::string::npos) << "the disk space it needs";
}

TEST_F(Cli, ScreenshotsGoToThePicturesFolderByDefault) {
  TempDir home;
  mkdir(home.file("config").c_str(), 0755);
  // Both variables point into the temporary home, so the settings of the user running the tests
  // have no influence.
  std::string env = "HOME=" + home.path() + " XDG_CONFIG_HOME=" + home.file("config");
  // The folder xdg-user-dir PICTURES names; ~/Pictures without one.
  std::string dirs = "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                     "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  home.write("config/user-dirs.dirs", std::vector<uint8_t>(dirs.begin(), dirs.end()));
  Result named = moonlark("--help", 120, env);
  // The file says $HOME/Bilder, so finding the full path in the help shows that $HOME was expanded
  // and the configured folder was taken over the default.
  EXPECT_NE(named.out.find(home.path() + "/Bilder/moonlark"), std::string::npos) << named.out;
  // The second run uses the same environment; only the missing file makes it fall back to
  // Pictures.
  std::remove(home.file("config/user-dirs.dirs").c_str());
  Result plain = moonlark("--help", 120, env);
  EXPECT_NE(plain.out.find(home.path() + "/Pictures/moonlark"), std::string::npos) << plain.out;
}

// The folder F12 saves into is found only when it is needed (a screenshot,
// or the help that names it), and user-dirs.dirs is read as untrusted input:
// only a regular file, at most 64 KB, under an absolute XDG_CONFIG_HOME.
// Without a home F12 refuses rather than fill whatever the current folder is.
TEST_F(Cli, TheScreenshotFolderIsFoundOnlyWhenNeededAndWithCare) {
  struct Case {
    const char* what;
    std::function<void(TempDir& home)> prepare;  // home/config is XDG_CONFIG_HOME unless `env` says otherwise
    std::string env;     // more variables for env(1), after HOME and XDG_CONFIG_HOME
    std::string args;    // HOME in it stands for the home folder
    const char* says;    // HOME in it stands for the home folder
    const char* made;    // a screenshot is expected under home/made ("" for none)
  };
  const std::string live = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy MOONLARK_TEST_KEYS='700 F12 700 Escape'";
  auto fifo = [](TempDir& home) { ASSERT_EQ(mkfifo(home.file("config/user-dirs.dirs").c_str(), 0644), 0); };
  auto dirs_file = [](const std::string& text) {
    return [text](TempDir& home) { home.write("config/user-dirs.dirs", std::vector<uint8_t>(text.begin(), text.end())); };
  };
  const std::string bilder = "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  const std::vector<Case> cases = {
      {"a FIFO: --version does not wait for a writer", fifo, "", "--version", "moonlark", ""},
      {"a FIFO: frames does not wait either", fifo, "", "frames HOME/frames --to 1", "", ""},
      {"a FIFO: the help names ~/Pictures", fifo, "", "--help", "HOME/Pictures/moonlark", ""},
      {"a FIFO: F12 saves into ~/Pictures/moonlark", fifo, live, "--start end_card",
       "screenshot: HOME/Pictures/moonlark/moonlark-", "Pictures/moonlark"},
      {"a link to /dev/zero is not drained",
       [](TempDir& home) { std::filesystem::create_symlink("/dev/zero", home.file("config/user-dirs.dirs")); }, "",
       "--help", "HOME/Pictures/moonlark", ""},
      {"a file over 64 KB is not read", dirs_file(bilder + std::string(70000, '#') + "\n"), "", "--help",
       "HOME/Pictures/moonlark", ""},
      {"a file of 64 KB is read", dirs_file(bilder + std::string(60000, '#') + "\n"), "", "--help",
       "HOME/Bilder/moonlark", ""},
      // The XDG rule: a relative XDG_CONFIG_HOME is ignored, for this file as
      // for the sound setup, and ~/.config is used.
      {"a relative XDG_CONFIG_HOME is ignored",
       [](TempDir& home) {
         const std::string fotos = "XDG_PICTURES_DIR=\"$HOME/Fotos\"\n";
         std::filesystem::create_directories(home.file(".config"));
         home.write(".config/user-dirs.dirs", std::vector<uint8_t>(fotos.begin(), fotos.end()));
         home.write("config/user-dirs.dirs", std::vector<uint8_t>(fotos.begin(), fotos.end() - 7));
       },
       "XDG_CONFIG_HOME=config", "--help", "HOME/Fotos/moonlark", ""},
      {"HOME unset: the help says there is no folder", [](TempDir&) {}, "HOME=", "--help",
       "no pictures folder, as HOME is not set to a folder; give one with --screenshot-dir", ""},
      {"HOME unset: F12 refuses and makes nothing in the current folder", [](TempDir&) {}, "HOME= " + live,
       "--start end_card", "screenshot failed: no pictures folder, as HOME is not set", ""},
  };
  auto with_home = [](std::string text, const std::string& home) {
    for (size_t at; (at = text.find("HOME/")) != std::string::npos;) text.replace(at, 4, home);
    return text;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir home;
    std::filesystem::create_directories(home.file("config"));
    c.prepare(home);
    if (HasFatalFailure()) return;
    // Run from the home folder, so that a ./Pictures made there shows.
    // "HOME=" in the case's variables stands for HOME unset.
    const bool unset = c.env.rfind("HOME=", 0) == 0;
    const std::string env = (unset ? "-u HOME -C " + home.path() : "-C " + home.path() + " HOME=" + home.path()) +
                            " XDG_CONFIG_HOME=" + home.file("config") + " " + (unset ? c.env.substr(5) : c.env);
    const Result r = moonlark(with_home(c.args, home.path()), 20, env);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find(with_home(c.says, home.path())), std::string::npos) << r.out;
    if (*c.made) {
      bool saved = false;
      for (const auto& e : std::filesystem::directory_iterator(home.file(c.made)))
        saved |= e.path().extension() == ".png";
      EXPECT_TRUE(saved) << "no screenshot in " << c.made;
    }
    if (std::string(c.made) != "Pictures/moonlark")
      EXPECT_FALSE(std::filesystem::exists(home.file("Pictures"))) << "a Pictures folder was made";
  }
}

TEST_F(Cli, AStartTimePastTheEndOrMalformedGivesTheValidRange) {
  // Refused before any window opens, so no display is needed.
  for (const char* start : {"134.97", "134.96", "134.951", "2:15", "1:5x", "-3", "nowhere", "1e3", "'#9447'", "'#1.5'"}) {
    Result r = moonlark(std::string("--no-sound --start ") + start, 20);
    EXPECT_EQ(r.code, 2) << start;
    EXPECT_NE(r.out.find("frames 0 to 9446"), std::string::npos) << start << ": " << r.out;
  }
}

// The last time the range names is accepted, in each of its forms: the show
// starts (on SDL's dummy drivers) and a scripted Escape ends it.
TEST_F(Cli, TheLastTimeOfTheRangeStartsTheShow) {
  const std::string env = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy MOONLARK_TEST_KEYS='300 Escape' XDG_CONFIG_HOME=" +
                          out.path();
  for (const char* start : {"134.95", "2:14.95", "134.95s", "'#9446'", "end_card"}) {
    Result r = moonlark(std::string("--no-sound --start ") + start, 60, env);
    EXPECT_EQ(r.code, 0) << start << ": " << r.out;
  }
}

TEST_F(Cli, ProgramOptionsWorkOnEitherSideOfTheSubcommand) {
  const std::string range = " --from 140 --to 141";
  TempDir before, after;
  // The program options stand before the subcommand here and after it in the next run; the two
  // must write identical images.
  ASSERT_EQ(moonlark(data_arg() + "-q frames " + before.path() + range).code, 0);
  Result r = moonlark("frames " + after.path() + range + " --data-dir " + data.path() + " -q");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(read_file(before.file("000140.png")), read_file(after.file("000140.png")));
  // Rules out that the comparison above matched two empty results.
  EXPECT_FALSE(read_file(after.file("000140.png")).empty());
  // The test picture, not the built-in one, was used on both sides: it is not a ramp.
  TempDir builtin;
  // Frame 1777 is the first of warp_scene. Run without a data directory, it must differ from the
  // same frame made with the test picture.
  ASSERT_EQ(moonlark("frames " + builtin.path() + " --from 1777 --to 1777").code, 0);
  TempDir ramp;
  ASSERT_EQ(moonlark("frames " + ramp.path() + " --from 1777 --to 1777 " + data_arg()).code, 0);
  EXPECT_NE(read_file(builtin.file("001777.png")), read_file(ramp.file("001777.png")));
}

TEST_F(Cli, PositionsAreDecimalAsWrittenInFramesSecondsOrScenes) {
  struct Case { std::string args; const char* frames; };
  const Case cases[] = {
      {"--from 000100 --to 000101", "100 101"},  // not octal 64 and 65
      {"--from 08 --to 09", "8 9"},
      {"--from 2s --to 2s", "140"},
      {"--from 0:02 --to 141", "140 141"},
      {"--from 2.0s --to 2.02s", "140 141"},  // 2.02 s is frame 141.4: the nearest
      {"--from end_card --to 9079", "9078 9079"},
      {"--start end_card --to 9078", "9078"},  // the window's start, honoured as --from
      {"--from 9445", "9445 9446"},
      {"--from 9446 --to 1000000000000000000", "9446"},
      // #N is a frame, and --start a time, in frames as everywhere (a shell
      // reads an unquoted # as the start of a comment).
      {"--from '#140' --to '#141'", "140 141"},
      {"--start 2 --to 141", "140 141"},
      {"--start 2s --to '#141'", "140 141"},
      {"--start 0:02 --to 140", "140"},
      {"--start '#140' --to 140", "140"},
      {"--start 134.95", "9446"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    TempDir dir;
    Result r = moonlark(data_arg() + "frames " + dir.path() + " " + c.args);
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(csv_frames(dir.file("frames.csv")), c.frames);
  }
}

TEST_F(Cli, OptionsAreHonouredOrRefusedNeverIgnored) {
  struct Case { std::string args; int code; const char* says; };
  const std::string dir = out.path();
  const Case cases[] = {
      // Honoured: frames has no sound to silence.
      {"-q --no-sound frames " + dir + " --to 0", 0, ""},
      {"-q frames " + dir + " --to 0 --no-sound", 0, ""},
      // Refused, with the subcommand's usage line.
      {"frames " + dir + " --scale 2", 2, "frames: --scale is for the show in a window"},
      {"--fullscreen frames " + dir, 2, "frames: --fullscreen is for the show in a window"},
      {"frames " + dir + " --stretch", 2, "frames: --stretch is for the show in a window"},
      {"frames " + dir + " --loop", 2, "frames: --loop is for the show in a window"},
      {"frames " + dir + " --stats", 2, "frames: --stats is for the show in a window"},
      {"frames " + dir + " --audio-device x", 2, "frames: --audio-device is for the show in a window"},
      {"frames " + dir + " --setup", 2, "frames: --setup is for the show in a window"},
      {"frames " + dir + " --list-audio-devices", 2, "frames: --list-audio-devices is for the show"},
      {"frames " + dir + " --start warp_scene --from 3", 2, "give --from or --start, not both"},
      {"frames " + dir + " -q -v", 2, "--quiet and --verbose exclude each other"},
      {"frames " + dir + " --bogus", 2, "--bogus"},
      {"frames " + dir + " --from", 2, "--from"},
      {"frames", 2, "DIR is required"},
      {"record -x.mp4", 2, "write ./-x.mp4 or put -- before it"},
      {"record " + dir + "/v.mp4 --unthrottled", 2, "record: --unthrottled is for the show in a window"},
      {"--scale 0x10", 2, "--scale must be a whole number from 1 to 16, not 0x10"},
      {"--scale 17", 2, "--scale must be a whole number from 1 to 16, not 17"},
      // A slip of the keyboard names the option meant; a missing value what it needs.
      {"--scal 2", 2, "unknown option --scal; did you mean --scale?"},
      {"--fulscreen", 2, "unknown option --fulscreen; did you mean --fullscreen?"},
      {"frames " + dir + " --form 3", 2, "unknown option --form; did you mean --from?"},
      {"record " + dir + "/v.mp4 --sise 640x480", 2, "unknown option --sise; did you mean --size?"},
      {"--zzzzzzzz", 2, "unknown option --zzzzzzzz\n"},
      {"somewhere", 2, "unexpected argument 'somewhere' (the commands are frames and record)"},
      {"--scale", 2, "--scale needs a number from 1 to 16"},
      {"record " + dir + "/v.mp4 --fps", 2, "--fps needs a number from 1 to 70"},
      {"frames " + dir + " --to", 2, "--to needs a position: a time (12.5s, 1:05), a frame (#140) or a scene"},
      // A sound file has no picture: its options are refused as --no-sound is.
      {"record " + dir + "/a.wav --size 640x480", 2, "record: --size is for a video; the .wav is the sound alone"},
      {"record " + dir + "/a.wav --fps 30", 2, "record: --fps is for a video"},
      {"record " + dir + "/a.wav --stretch", 2, "record: --stretch is for a video"},
      {"--stretch record " + dir + "/a.WAV", 2, "record: --stretch is for a video"},
      // Every window option, found from the parser, not a list kept by hand.
      {"frames " + dir + " --integer-scale", 2, "frames: --integer-scale is for the show in a window"},
      {"frames " + dir + " --unthrottled", 2, "frames: --unthrottled is for the show in a window"},
      {"frames " + dir + " --paused", 2, "frames: --paused is for the show in a window"},
      {"frames " + dir + " --filter sharp", 2, "frames: --filter is for the show in a window"},
      {"frames " + dir + " --screenshot-dir " + dir, 2, "frames: --screenshot-dir is for the show in a window"},
      {"frames " + dir + " --save-setup", 2, "frames: --save-setup is for the show in a window"},
      {"record " + dir + "/v.mp4 --loop", 2, "record: --loop is for the show in a window"},
      // Positions: one reader, explicit forms everywhere, no exponent.
      {"frames " + dir + " --from 65.25", 2, "write 65.25s for a time or #65 for a frame"},
      {"frames " + dir + " --start 12 --to 12", 2, "--to 12 is before --start 12"},
      {"frames " + dir + " --clean --resume", 2, "--clean and --resume exclude each other"},
      {"record " + dir + "/a.wav --to 1e3", 2, "--to '1e3' is not a position"},
      {"record " + dir + "/a.wav --from 200", 2, "--from 200 is past the end of the show (the show runs from 0 to 134.95 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Result r = moonlark(data_arg() + c.args);
    EXPECT_EQ(r.code, c.code) << r.out;
    if (*c.says) {
      EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    } else {
      EXPECT_EQ(r.out, "");
    }
    if (c.code != 2) continue;
    const bool frames = c.args.find("frames") != std::string::npos;
    const bool record = c.args.find("record") != std::string::npos;
    const char* usage = frames ? "usage: moonlark frames DIR" : record ? "usage: moonlark record FILE" : "usage: moonlark [OPTIONS]";
    EXPECT_NE(r.out.find(usage), std::string::npos) << r.out;
  }
}

}  // namespace
