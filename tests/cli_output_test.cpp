// The moonlark command line, run as a user would run the program: what it
// says at each verbosity, how it fails, a frames folder kept across runs, the
// end card's frame numbers, record's closing line, the libraries' silence and
// closed standard streams.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "cli_fixtures.h"
#include "support/fixtures.h"

namespace {

using namespace cli_fixtures;

TEST_F(Cli, QuietSaysOnlyErrorsAndVerboseNamesWhatIsUsed) {
  data.write("moonlark.xm", {'n', 'o', 't', ' ', 'x', 'm'});
  Result normal = moonlark(data_arg() + "frames " + out.path() + " --to 0");
  EXPECT_EQ(normal.code, 0);
  EXPECT_NE(normal.out.find("no music"), std::string::npos) << normal.out;
  Result quiet = moonlark(data_arg() + "frames " + out.path() + " --to 0 -q");
  EXPECT_EQ(quiet.code, 0);
  EXPECT_EQ(quiet.out, "");
  Result verbose = moonlark(data_arg() + "frames " + out.path() + " --to 0 --verbose");
  EXPECT_EQ(verbose.code, 0);
  EXPECT_NE(verbose.out.find("moonlark: ember.cmp: " + data.file("ember.cmp")), std::string::npos) << verbose.out;
  // An error still shows when quiet.
  Result error = moonlark(data_arg() + "-q frames " + data.file("ember.cmp"));
  EXPECT_EQ(error.code, 1);
  EXPECT_NE(error.out.find("not a directory"), std::string::npos) << error.out;
}

TEST_F(Cli, FailuresExitWithOneAndLeaveNothingClaimingSuccess) {
  struct Case { std::string args; const char* says; };
  const Case cases[] = {
      {"--data-dir " + data.path() + "/missing frames " + out.path(), "does not exist"},
      {data_arg() + "frames " + data.file("ember.cmp") + "/frames", "not a directory"},
  };
  for (const Case& c : cases) {
    Result r = moonlark(c.args);
    EXPECT_EQ(r.code, 1) << c.args;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
  }
  TempDir short_data;
  short_data.write("ember.cmp", test_picture(1000));
  Result r = moonlark("--data-dir " + short_data.path() + " frames " + out.path());
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("ember.cmp"), std::string::npos) << r.out;
  EXPECT_FALSE(std::ifstream(out.file("frames.csv")).good());
}

// frames.csv describes every frame in the folder that frames wrote, however
// many runs it took; --resume keeps the whole frames and writes the rest.
TEST_F(Cli, AFramesFolderKeepsOneIndexAcrossRunsAndResumes) {
  const std::string run = data_arg() + "-q frames " + out.path();
  ASSERT_EQ(moonlark(run + " --to 2").code, 0);
  ASSERT_EQ(moonlark(run + " --from 5 --to 6").code, 0);
  EXPECT_EQ(csv_frames(out.file("frames.csv")), "0 1 2 5 6");
  // A frame removed by hand leaves the index with its file.
  std::remove(out.file("000001.png").c_str());
  ASSERT_EQ(moonlark(run + " --from 6 --to 7").code, 0);
  EXPECT_EQ(csv_frames(out.file("frames.csv")), "0 2 5 6 7");
  const std::vector<uint8_t> csv = read_file(out.file("frames.csv"));
  EXPECT_EQ(std::string(csv.begin(), csv.end()).substr(0, 33), "frame,ticks,step\n0,0,title_cards\n");

  // As a stopped run leaves it: a frame cut short, one missing, none indexed.
  TempDir fresh;
  ASSERT_EQ(moonlark(data_arg() + "-q frames " + fresh.path() + " --to 5").code, 0);
  TempDir resumed;
  ASSERT_EQ(moonlark(data_arg() + "-q frames " + resumed.path() + " --to 5").code, 0);
  std::vector<uint8_t> cut = read_file(resumed.file("000003.png"));
  cut.resize(cut.size() / 2);
  resumed.write("000003.png", cut);
  std::remove(resumed.file("000004.png").c_str());
  std::remove(resumed.file("frames.csv").c_str());
  // A whole frame that --resume must keep as it is: frame 0's bytes under 2.
  resumed.write("000002.png", read_file(resumed.file("000000.png")));
  resumed.write("000001.png", {'n', 'o', 't'});  // not a PNG: written again
  Result r = moonlark(data_arg() + "frames " + resumed.path() + " --to 5 --resume");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("3 frames and frames.csv written"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("3 whole ones kept (--resume)"), std::string::npos) << r.out;
  EXPECT_EQ(read_file(resumed.file("000002.png")), read_file(fresh.file("000000.png")));
  for (const char* frame : {"000001.png", "000003.png", "000004.png", "000005.png"})
    EXPECT_EQ(read_file(resumed.file(frame)), read_file(fresh.file(frame))) << frame;
  EXPECT_EQ(read_file(resumed.file("frames.csv")), read_file(fresh.file("frames.csv")));
}

// frames.csv's rows as the file gives them: the end card's ticks start again
// at 0 (the card sets the clock to 0 for its pulse and again for its fade),
// while the frame number keeps counting.
TEST_F(Cli, TheEndCardsTicksStartAgainWhileFramesCount) {
  Result r = moonlark(data_arg() + "-q frames " + out.path() + " --from 9077 --to 9079");
  ASSERT_EQ(r.code, 0) << r.out;
  const std::vector<uint8_t> csv = read_file(out.file("frames.csv"));
  EXPECT_EQ(std::string(csv.begin(), csv.end()),
            "frame,ticks,step\n9077,9077,ripple_scene\n9078,0,end_card\n9079,1,end_card\n");
}

// record ends with one line, as frames does: the file, its size, its length,
// its frames, how long it took and how that compares with real time.
TEST_F(Cli, RecordEndsWithOneLineSayingWhatItWrote) {
  const std::string wav = out.file("one second.wav");
  Result r = moonlark(data_arg() + "record '" + wav + "' --to 1");
  ASSERT_EQ(r.code, 0) << r.out;
  // 70 frames of 630 stereo 16-bit samples, and the 44-byte header.
  const size_t bytes = 70 * 630 * 4 + 44;
  EXPECT_EQ(read_file(wav).size(), bytes);
  const std::regex line("moonlark: record: " + wav +
                        " written: 176\\.4 kB, 0:01\\.00 of sound \\(70 frames of the show\\), in [0-9.]+ s "
                        "\\([0-9.]+ times (faster|slower) than real time\\)\n");
  EXPECT_TRUE(std::regex_match(r.out, line)) << r.out;
  EXPECT_EQ(moonlark(data_arg() + "-q record '" + wav + "' --to 1").out, "") << "-q: errors only";
  if (std::system("command -v ffmpeg > /dev/null") != 0) GTEST_SKIP() << "no ffmpeg for the video's line";
  const std::string video = out.file("v.mp4");
  Result v = moonlark(data_arg() + "record " + video + " --to 1 --size 320x240 --fps 35");
  ASSERT_EQ(v.code, 0) << v.out;
  EXPECT_NE(v.out.find("moonlark: record: " + video + " written: "), std::string::npos) << v.out;
  EXPECT_NE(v.out.find(" kB, 0:01.00 of video and sound, 35 frames at 35 fps, in "), std::string::npos) << v.out;
}

// On a machine without sound or display our message stands alone: ALSA's and
// libwayland's own lines and SDL's log come only with -v, marked with their
// source.
TEST_F(Cli, TheLibrariesSayNothingUnlessAskedTo) {
  const std::string plain = "-u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER";
  struct Case { std::string args, env; };
  const Case cases[] = {
      {"--no-sound", plain},
      {"--list-audio-devices", plain + " SDL_AUDIODRIVER=alsa"},
      // The window on SDL's dummy video, the sound through ALSA on a machine
      // that may have no card.
      {"", "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=alsa MOONLARK_TEST_KEYS='200 Escape' XDG_CONFIG_HOME=" + out.path()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args + " with " + c.env);
    const Result r = moonlark(c.args + " 2>&1 >/dev/null", 30, c.env);
    for (const char* noise : {"ALSA lib", "XDG_RUNTIME_DIR", "cannot find card"})
      EXPECT_EQ(r.out.find(noise), std::string::npos) << r.out;
    EXPECT_EQ(r.out.rfind("moonlark: ", 0), r.out.empty() ? std::string::npos : 0u) << r.out;
    const Result verbose = moonlark("-v " + c.args + " 2>&1 >/dev/null", 30, c.env);
    // What ALSA said, when it failed, is there under -v and marked.
    if (r.out.find("(ALSA: ") != std::string::npos)
      EXPECT_NE(verbose.out.find("moonlark: ALSA "), std::string::npos) << verbose.out;
  }
  // No outputs (ALSA on a machine without a card): said, never an empty list.
  const std::string alsa = plain + " SDL_AUDIODRIVER=alsa";
  const Result listed = moonlark("--list-audio-devices 2>/dev/null", 30, alsa);
  const Result said = moonlark("--list-audio-devices 2>&1 >/dev/null", 30, alsa);
  ASSERT_EQ(listed.code, 0) << said.out;
  if (listed.out.empty())
    EXPECT_EQ(said.out, "moonlark: no audio outputs found (alsa driver)\n");
  else
    EXPECT_EQ(said.out, "");
}

// Started with standard streams closed (`>&-`, as a service manager or a
// careless script may), the program's own files must not take their
// descriptors: the outputs are byte for byte those of a run with the streams
// open, log lines included (-v), and the exit code is the same.
TEST_F(Cli, ClosedStandardStreamsLeaveTheOutputsAsTheyAre) {
  struct Command {
    const char* what;
    std::string args;                 // with OUT for the output's path
    std::vector<std::string> files;   // what is compared, under OUT
    bool needs_ffmpeg;
  };
  const std::vector<Command> commands = {
      {"frames", "frames OUT --to 12", {"/frames.csv", "/000000.png", "/000012.png"}, false},
      {"record .wav", "record OUT/show.wav --to 1", {"/show.wav"}, false},
      {"record .mp4", "record OUT/show.mp4 --to 1 --size 320x240", {"/show.mp4"}, true},
      // Matroska files carry a random identifier: their decoded pictures and
      // sound are compared, frame by frame (ffmpeg's framemd5).
      {"record .mkv", "record OUT/show.mkv --to 1 --size 320x240", {"/show.mkv.framemd5"}, true},
  };
  const bool have_ffmpeg = std::system("command -v ffmpeg > /dev/null") == 0;
  auto run = [&](const Command& c, const std::string& verbosity, const std::string& closing,
                 const std::string& dir) {
    std::string args = c.args;
    args.replace(args.find("OUT"), 3, dir);
    const std::string cmd = "exec " + std::string(MOONLARK_EXE) + " " + verbosity + " " + data_arg() + args +
                            (closing.empty() ? " > /dev/null 2>&1" : " " + closing);
    const int status = std::system(cmd.c_str());
    if (c.files[0].ends_with(".framemd5")) {
      const std::string mkv = dir + "/show.mkv";
      if (std::system(("ffmpeg -v error -i " + mkv + " -map 0 -f framemd5 " + mkv + ".framemd5").c_str()) != 0)
        return -2;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  for (const Command& c : commands) {
    if (c.needs_ffmpeg && !have_ffmpeg) continue;
    for (const std::string verbosity : {"", "-v"}) {
      TempDir reference;
      ASSERT_EQ(run(c, verbosity, "", reference.path()), 0) << c.what;
      for (int closed = 1; closed < 8; ++closed) {
        std::string closing;
        for (int fd = 0; fd < 3; ++fd)
          if (closed & (1 << fd)) closing += " " + std::to_string(fd) + ">&-";
        SCOPED_TRACE(std::string(c.what) + " " + verbosity + closing);
        TempDir dir;
        EXPECT_EQ(run(c, verbosity, closing, dir.path()), 0);
        for (const std::string& f : c.files) {
          const std::vector<uint8_t> expected = read_file(reference.path() + f);
          ASSERT_FALSE(expected.empty()) << f;
          EXPECT_TRUE(read_file(dir.path() + f) == expected) << f << " differs from a run with the streams open";
        }
      }
    }
  }
}

}  // namespace
