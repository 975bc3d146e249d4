// Which sound output a start uses: the saved setup unless the command line
// says otherwise, and --save-setup keeping a choice for later. Runs the
// program on SDL's dummy video and audio drivers, ended by a scripted Escape.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

#include "support/fixtures.h"
#include "support/run_command.h"

namespace {

using Result = CommandResult;  // code, and stdout and stderr together

Result moonlark(const TempDir& config, const std::string& args) {
  // Bounded: a start that hangs (a FIFO read, an option let through) fails
  // here instead of holding up the suite.
  const std::string cmd = "XDG_CONFIG_HOME=" + config.path() +
                          " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy MOONLARK_TEST_KEYS='300 Escape' timeout 60 " +
                          MOONLARK_EXE + " " + args;
  return run_command(cmd);
}

void write_config(const TempDir& config, const std::string& text) {
  std::filesystem::create_directories(config.path() + "/moonlark");
  std::ofstream(config.path() + "/moonlark/setup.conf") << text;
}

std::string read_config(const TempDir& config) {
  std::ifstream in(config.path() + "/moonlark/setup.conf");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool mentions(const std::string& out, const std::string& what) { return out.find(what) != std::string::npos; }

TEST(SoundChoice, SavedSetupIsTheDefaultAndTheCommandLineWins) {
  // A device that does not exist: the program names it when it tries to open
  // it, which shows which choice the start used.
  struct Case {
    const char* name;
    const char* saved;
    const char* args;
    const char* named;      // the device the start tried, or nullptr
    const char* not_named;  // a device it must not have tried
  } cases[] = {
      {"saved device used", "sound = on\naudio_device = Saved Output\n", "", "Saved Output", nullptr},
      {"--no-sound beats the saved device", "sound = on\naudio_device = Saved Output\n", "--no-sound", nullptr,
       "Saved Output"},
      {"--audio-device beats saved silence", "sound = off\n", "--audio-device 'Other Output'", "Other Output",
       nullptr},
      {"saved silence", "sound = off\naudio_device = Saved Output\n", "", nullptr, "Saved Output"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir config;
    write_config(config, c.saved);
    const Result r = moonlark(config, c.args);
    EXPECT_EQ(r.code, 0) << r.out;
    if (c.named) EXPECT_TRUE(mentions(r.out, c.named)) << r.out;
    if (c.not_named) EXPECT_FALSE(mentions(r.out, c.not_named)) << r.out;
    EXPECT_EQ(read_config(config), c.saved);  // nothing saved without --save-setup
  }
}

TEST(SoundChoice, SaveSetupKeepsTheCommandLineChoice) {
  TempDir config;
  // SDL's dummy audio driver has one output, under this name.
  Result r = moonlark(config, "--audio-device 'System audio output device' --save-setup");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(mentions(read_config(config), "audio_device = System audio output device"));
  r = moonlark(config, "--no-sound --save-setup");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(mentions(read_config(config), "sound = off"));
  EXPECT_FALSE(mentions(read_config(config), "System audio"));
}

// An output that does not open is not saved: every later start would be
// silent for it. The setup saved before stays as it was.
TEST(SoundChoice, SaveSetupSavesOnlyAnOutputThatOpens) {
  TempDir config;
  write_config(config, "sound = off\n");
  const Result r = moonlark(config, "--audio-device nosuch --save-setup");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(mentions(r.out, "sound setup not saved: cannot open audio device \"nosuch\"")) << r.out;
  EXPECT_EQ(read_config(config), "sound = off\n");
}

TEST(SoundChoice, SaveSetupWithNothingToSaveIsAUsageError) {
  TempDir config;
  const Result r = moonlark(config, "--save-setup");
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_FALSE(std::filesystem::exists(config.path() + "/moonlark/setup.conf"));
}

// A FIFO (or any file that is not a regular one) is not read: opening it
// would wait for a writer that never comes, before any window.
TEST(SoundChoice, ASetupThatIsNotAFileIsSkippedWithAWarning) {
  TempDir config;
  std::filesystem::create_directories(config.path() + "/moonlark");
  ASSERT_EQ(mkfifo((config.path() + "/moonlark/setup.conf").c_str(), 0644), 0);
  const Result r = moonlark(config, "");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(mentions(r.out, "setup.conf is not a regular file; not read; using the default sound setup")) << r.out;
}

// One setting this version does not know leaves the others in force, and
// the warning says so rather than claiming the defaults.
TEST(SoundChoice, AnUnknownSettingStillAppliesTheKnownOnes) {
  TempDir config;
  write_config(config, "colour = red\naudio_device = Saved Output\n");
  const Result r = moonlark(config, "");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(mentions(r.out, "unknown setting 'colour' ignored; the other settings apply")) << r.out;
  EXPECT_FALSE(mentions(r.out, "default sound setup")) << r.out;
  EXPECT_TRUE(mentions(r.out, "\"Saved Output\"")) << "the known setting was not used: " << r.out;
}

TEST(SoundChoice, ABrokenSetupWarnsAndStartsWithTheDefaults) {
  for (const char* text : {"sound = perhaps\n", "\x01\x02\x03\n", "no equals sign here\n"}) {
    TempDir config;
    write_config(config, text);
    const Result r = moonlark(config, "");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(mentions(r.out, "warning")) << r.out;
    EXPECT_TRUE(mentions(r.out, "using the default sound setup")) << r.out;
  }
}

}  // namespace
