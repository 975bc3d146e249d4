// The saved sound setup: what survives a save and a load, and how a damaged
// or hostile file is met (a warning and the defaults, never a failure).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "platform/setup_config.h"
#include "support/fixtures.h"

namespace {

namespace fs = std::filesystem;

// Exercises saving, loading and parsing of the sound setup, and the choice of its path. Saving and
// loading are run on real files in a temporary directory, while the parser is also fed text
// directly, so odd contents need no file. Problems in reading come back as a list of warnings
// beside a usable choice; problems in saving come back as false with an error text. This
// default-built choice is what a missing, unreadable or malformed file must give.
const SetupChoice kDefaults{};

TEST(SetupConfig, SavedChoicesLoadBackUnchanged) {
  // The names hold what a careless parser would lose: a second '=', a '#' that starts no comment,
  // two spaces in a row and UTF-8 bytes outside ASCII.
  const SetupChoice cases[] = {
      {true, ""},
      {false, ""},
      {true, "Built-in Audio Analog Stereo"},
      {true, "USB = Headset #2  (left)"},  // '=' and '#' inside a value are part of the name
      {true, "Haut-parleurs \xC3\xA9tendus"},
  };
  for (const SetupChoice& c : cases) {
    SCOPED_TRACE(c.audio_device);
    TempDir dir;
    // Neither directory exists yet, and each case has its own TempDir, so every save starts from
    // nothing.
    const std::string path = dir.path() + "/new/moonlark/setup.conf";
    std::string error;
    ASSERT_TRUE(save_setup_config(path, c, &error)) << error;
    std::vector<std::string> warnings;
    EXPECT_EQ(load_setup_config(path, &warnings), c);
    // Evaluating front() is harmless here, since the message is only built when the list is not
    // empty.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    // Only the file itself is left: the temporary one was renamed.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() + "/new/moonlark"), fs::directory_iterator()), 1);
  }
}

TEST(SetupConfig, MissingDirectoriesAreCreatedPrivate) {
  TempDir dir;
  const std::string path = dir.path() + "/a/moonlark/setup.conf";
  std::string error;
  ASSERT_TRUE(save_setup_config(path, {false, ""}, &error)) << error;
  // Both levels are checked, because a save could make the last directory private and leave its
  // parent open to others.
  for (const char* sub : {"/a", "/a/moonlark"}) {
    struct stat st {};
    ASSERT_EQ(stat((dir.path() + sub).c_str(), &st), 0);
    // The mask drops the file type bits, leaving only the permissions: 0700 is full access for the
    // owner and none for anyone else.
    EXPECT_EQ(st.st_mode & 0777, 0700u) << sub;
  }
}

TEST(SetupConfig, SavingOverAnOldFileReplacesIt) {
  TempDir dir;
  const std::string path = dir.file("setup.conf");
  std::string error;
  ASSERT_TRUE(save_setup_config(path, {true, "First"}, &error));
  ASSERT_TRUE(save_setup_config(path, {false, ""}, &error));
  std::vector<std::string> warnings;
  // The second choice has no device name, so a leftover "First" would show that the old contents
  // had been merged or kept.
  EXPECT_EQ(load_setup_config(path, &warnings), (SetupChoice{false, ""}));
}

TEST(SetupConfig, SavingFailsCleanlyWhereNoFileCanBe) {
  TempDir dir;
  dir.write("plain", {'x'});
  std::string error;
  // A regular file stands where a directory is needed, so the directories cannot be created
  // whatever rights the test runs with.
  EXPECT_FALSE(save_setup_config(dir.file("plain") + "/moonlark/setup.conf", {false, ""}, &error));
  EXPECT_FALSE(error.empty());
  error.clear();
  // The file holds one setting per line, so a name with a line break would read back as two lines.
  // It is refused, and no file may be left behind.
  EXPECT_FALSE(save_setup_config(dir.file("setup.conf"), {true, "two\nlines"}, &error));
  EXPECT_FALSE(fs::exists(dir.file("setup.conf")));
}

// One text for the parser, the whole choice it must give, and whether it must warn; the wording of
// the warning is not compared.
struct TextCase {
  const char* name;
  std::string text;
  SetupChoice expected;
  bool warns;
};

TEST(SetupConfig, FileContentsTable) {
  // Two kinds of fault are told apart. A malformed line, a bad value or an overlong line discards
  // the whole file, even a good "sound = off" beside it, while an unknown key loses only its own
  // line. The length limit is inclusive: '#' plus kMaxConfigLine - 1 characters is exactly
  // kMaxConfigLine and passes, and one character more does not.
  const TextCase cases[] = {
      {"empty", "", kDefaults, false},
      {"comments and blank lines", "# saved\n\n   \n sound = off \n", {false, ""}, false},
      {"CRLF line ends", "sound = on\r\naudio_device = Speakers\r\n", {true, "Speakers"}, false},
      {"no final newline", "sound = off", {false, ""}, false},
      {"garbage words", "hello there\nsound = off\n", kDefaults, true},
      {"binary bytes", std::string("sound = off\n\x01\x02\x00\xFF", 15), kDefaults, true},
      {"bad sound value", "sound = loud\n", kDefaults, true},
      {"overlong line", std::string(kMaxConfigLine + 1, 'x') + "\nsound = off\n", kDefaults, true},
      {"overlong device name", "audio_device = " + std::string(kMaxConfigLine, 'd') + "\n", kDefaults, true},
      {"unknown key is skipped, the rest kept", "colour = red\nsound = off\n", {false, ""}, true},
      {"line of exactly the limit", "sound = off\n#" + std::string(kMaxConfigLine - 1, 'c') + "\n", {false, ""}, false},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> warnings;
    EXPECT_EQ(parse_setup_config(c.text, &warnings), c.expected);
    EXPECT_EQ(!warnings.empty(), c.warns);
  }
}

// A file full of settings this version does not know (64 KB of them) is
// one warning with the count, not one per line; the known ones still apply.
TEST(SetupConfig, ManyUnknownSettingsAreOneWarning) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> says;  // the warnings, whole
  };
  std::string many = "sound = off\n";
  int lines = 1;
  while (many.size() + 8 <= kMaxConfigSize) many += "x" + std::to_string(lines++ % 10) + " = 1\n";
  // All lines but the first are unknown settings; repeated names count each time.
  const int unknown = lines - 1;
  const Case cases[] = {
      {"one", "colour = red\nsound = off\n", {"line 1: unknown setting 'colour' ignored; the other settings apply"}},
      {"two, apart", "colour = red\nsound = off\nshade = blue\n",
       {"lines 1 to 3: 2 unknown settings ignored (the first is 'colour'); the other settings apply"}},
      {"a file full of them", many,
       {"lines 2 to " + std::to_string(lines) + ": " + std::to_string(unknown) +
        " unknown settings ignored (the first is 'x1'); the other settings apply"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A text over the size limit could be turned down for its size, and the unknown settings would
    // go untested.
    ASSERT_LE(c.text.size(), kMaxConfigSize);
    std::vector<std::string> warnings;
    // Sound is off in each text, with the known line before, after or between the unknown ones.
    EXPECT_EQ(parse_setup_config(c.text, &warnings), (SetupChoice{false, ""}));
    EXPECT_EQ(warnings, c.says);
  }
}

TEST(SetupConfig, UnreadableFilesGiveDefaults) {
  TempDir dir;
  std::vector<std::string> warnings;
  // Missing: the usual first start, no warning.
  EXPECT_EQ(load_setup_config(dir.file("absent.conf"), &warnings), kDefaults);
  EXPECT_TRUE(warnings.empty());
  // A directory where the file should be cannot be read.
  fs::create_directory(dir.file("setup.conf"));
  EXPECT_EQ(load_setup_config(dir.file("setup.conf"), &warnings), kDefaults);
  // The missing file added nothing to the list, so this one warning comes from the directory.
  EXPECT_EQ(warnings.size(), 1u);
  // Far too large to be ours.
  warnings.clear();
  dir.write("huge.conf", std::vector<uint8_t>(kMaxConfigSize + 10, '#'));
  EXPECT_EQ(load_setup_config(dir.file("huge.conf"), &warnings), kDefaults);
  EXPECT_EQ(warnings.size(), 1u);
  // Warnings name the file.
  warnings.clear();
  dir.write("bad.conf", {'?', '\n'});
  load_setup_config(dir.file("bad.conf"), &warnings);
  // Must stop here if the count is wrong, as the next line reads the first entry.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("bad.conf"), std::string::npos);
}

// Sets or unsets an environment variable for the life of the object and puts the former state back
// at the end, so that cases do not affect each other or later tests. It keeps the name as a bare
// pointer, so the name must outlive the object; string literals do.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied before the change, because the pointer from getenv may not stay
    // valid after setenv or unsetenv.
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    // A null value means the variable is absent, which is a different case from an empty one.
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedEnv() { had_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }

 private:
  const char* name_;
  std::string old_;
  // Tells a variable that was unset from one that was set but empty; old_ is empty in both.
  bool had_ = false;
};

TEST(SetupConfig, PathFollowsTheBaseDirectoryRules) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;
  } cases[] = {
      {"/x/config", "/home/u", "/x/config/moonlark/setup.conf"},
      {nullptr, "/home/u", "/home/u/.config/moonlark/setup.conf"},
      {"relative/dir", "/home/u", "/home/u/.config/moonlark/setup.conf"},
      {"", "/home/u", "/home/u/.config/moonlark/setup.conf"},
      {nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // Both variables are set or cleared for every case, so the user's own environment cannot leak
    // in. The path must be worked out afresh on each call, since it has to change within one
    // process.
    ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(setup_config_path(), c.expected);
  }
}

}  // namespace
