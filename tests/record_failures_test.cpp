// `moonlark record` where it must fail or take care: failures that leave no
// file behind, what may be replaced, any folder or file name, bad options.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "record_fixtures.h"
#include "support/fixtures.h"

namespace {

using namespace record_fixtures;

TEST_F(Record, FailuresExitWithOneAndLeaveNoFile) {
  TempDir empty_path;  // a PATH with no ffmpeg in it
  TempDir failing;     // a PATH whose ffmpeg fails
  {
    FILE* f = std::fopen(failing.file("ffmpeg").c_str(), "w");
    ASSERT_TRUE(f);
    std::fputs("#!/bin/sh\necho 'encoder exploded' >&2\nexit 3\n", f);
    std::fclose(f);
    chmod(failing.file("ffmpeg").c_str(), 0755);
  }
  TempDir soundless;   // a PATH whose ffmpeg fails on the sound alone
  {
    FILE* f = std::fopen(soundless.file("ffmpeg").c_str(), "w");
    ASSERT_TRUE(f);
    std::fputs("#!/bin/sh\ncase \"$*\" in *'-f wav'*) echo 'no sound encoder' >&2; exit 3;; esac\n"
               "exec /usr/bin/ffmpeg \"$@\"\n", f);
    std::fclose(f);
    chmod(soundless.file("ffmpeg").c_str(), 0755);
  }
  TempDir locked;
  chmod(locked.path().c_str(), 0555);
  out.write("not-a-directory", {1});
  std::filesystem::create_directory(out.file("taken.wav"));
  TempDir unplayable;  // a module libxmp cannot play
  unplayable.write("ember.cmp", test_picture());
  unplayable.write("moonlark.xm", std::vector<uint8_t>(5000, 0x5A));
  struct Case {
    std::string env, target, says;
    std::string dir;  // must stay empty of our files
  };
  std::vector<Case> cases = {
      {"PATH=" + empty_path.path() + " ", out.file("v.mp4"), "ffmpeg was not found", out.path()},
      {"PATH=" + failing.path() + ":/usr/bin:/bin ", out.file("v.mp4"), "encoder exploded", out.path()},
      // The failed job is named for what it does.
      {"PATH=" + soundless.path() + ":/usr/bin:/bin ", out.file("v.mp4"), "the sound job failed", out.path()},
      {"", out.file("missing/v.wav"), "cannot write in", out.path()},
      {"", out.file("not-a-directory/v.mp4"), "cannot write in", out.path()},
      // Found before the render, not by the final rename after it.
      {"", out.file("taken.wav"), "taken.wav is a directory", out.path()},
      // A sound file without its music would be nothing but silence.
      {"DATA=" + unplayable.path() + " ", out.file("v.wav"), "the music could not be played", out.path()},
      // One 7680x4320 encoder needs gigabytes: refused at once under a 2 GB
      // address-space limit, not after the workers have failed one by one.
      {"ulimit -v 2000000; ", out.file("v.mp4") + " --size 7680x4320", "choose a smaller --size", out.path()},
  };
  // Root may write anywhere: the locked directory only locks others out.
  if (geteuid() != 0) cases.push_back({"", locked.file("v.wav"), "cannot write in", locked.path()});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env + c.target);
    std::string env = c.env, data_dir = data.path();
    if (env.rfind("DATA=", 0) == 0) {
      data_dir = env.substr(5, env.size() - 6);
      env.clear();
    }
    Result r = run(env + std::string(MOONLARK_EXE) + " --data-dir " + data_dir + " record " + c.target + " --to 1");
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("not written"), std::string::npos) << r.out;
    std::vector<std::string> left = entries(c.dir);
    std::erase(left, "not-a-directory");
    std::erase(left, "taken.wav");
    EXPECT_TRUE(left.empty()) << "left behind: " << (left.empty() ? "" : left[0]);
  }
}

std::string text_of(const std::string& path) {
  std::vector<uint8_t> bytes = read_file(path);
  return std::string(bytes.begin(), bytes.end());
}

// An existing file under the output's name: replaced keeping its mode, or
// refused (read-only, a link, --no-clobber) before anything is rendered,
// with the file and what a link points to left as they were.
TEST_F(Record, ReplacesOnlyWhatMayBeReplaced) {
  struct Case {
    const char* what;
    mode_t mode;        // of the existing file
    bool link;          // the output's name is a link to it
    const char* args;
    int code;
    const char* says;   // "" for a success
    mode_t mode_after;  // of the file under the output's name
  };
  const Case cases[] = {
      {"a private file keeps its mode", 0600, false, "", 0, "", 0600},
      {"a group-writable file keeps its mode", 0664, false, "", 0, "", 0664},
      {"a read-only file is refused", 0444, false, "", 1, "is read-only; not replaced", 0444},
      {"a link is refused, not followed", 0644, true, "", 1, "is a symbolic link; not replaced", 0644},
      {"--no-clobber refuses an existing file", 0644, false, "--no-clobber", 1, "already exists; not replaced", 0644},
      {"-n likewise", 0644, false, "-n", 1, "already exists; not replaced", 0644},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string old = dir.file("old.wav"), target = dir.file("show.wav");
    dir.write("old.wav", {'o', 'l', 'd'});
    chmod(old.c_str(), c.mode);
    if (c.link) std::filesystem::create_symlink(old, target);
    else std::filesystem::rename(old, target);
    Result r = record(target + " --to 1 " + c.args);
    EXPECT_EQ(r.code, c.code) << r.out;
    if (*c.says) {
      EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
      EXPECT_EQ(text_of(c.link ? old : target), "old");
    } else {
      EXPECT_GT(read_file(target).size(), 44u);
    }
    EXPECT_EQ(std::filesystem::is_symlink(target), c.link);
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, c.mode_after);
    std::vector<std::string> left = entries(dir.path());
    EXPECT_EQ(left.size(), c.link ? 2u : 1u) << "left behind: " << left.back();
  }
}

// Any name a file system takes works as the folder and the file, through
// the encoders and the join: ffmpeg reads none of it as a URL, a pattern or
// the concat list's syntax.
TEST_F(Record, AnyFolderOrFileNameWorks) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
  for (const std::string name : {"Take #2", "what?", "100% moon", "it's", "two  spaces", "new\nline", "Mondschein é"}) {
    SCOPED_TRACE(name);
    const std::string folder = out.file(name);
    std::filesystem::create_directory(folder);
    const std::string file = folder + "/" + name + ".mp4";
    // 11 s: two segments, so the join has a list to read.
    std::string quoted = "'";
    for (char ch : file) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    quoted += "'";
    Result r = record(quoted + " --to 11 --size 320x240");
    ASSERT_EQ(r.code, 0) << r.out;
    auto streams = probe(quoted);
    ASSERT_GE(streams.size(), 2u);
    EXPECT_EQ(streams[0]["nb_read_frames"], "770");
    EXPECT_EQ(entries(folder).size(), 1u) << "temporaries left beside the file";
  }
}

TEST_F(Record, BadOptionsAreUsageErrors) {
  const std::string file = out.file("v.mp4");
  const std::string cases[] = {
      out.file("v.avi"), out.file("noextension"), "",
      file + " --size 1280", file + " --size abcxdef", file + " --size 0x0", file + " --size 1281x960",
      file + " --size 99999x100", file + " --size 640x4322", file + " --size -640x480",
      file + " --fps 0", file + " --fps 71", file + " --fps 59.94", file + " --fps sixty",
      file + " --from sometime", file + " --from -3", file + " --from 1e3", file + " --from 1:75",
      file + " --fps 0x3c", file + " --fps 6O", file + " --from 1000000000000000000", file + " --from 1e300",
      file + " --from 9223372036854775807", file + " --to 0x10", out.file("v.wav") + " --no-sound",
      file + " --scale 2", file + " --loop", file + " --setup", "--fullscreen " + file,
      file + " --from 20 --to 10", file + " --from swirl_scene --to warp_scene", file + " --from 10 --to 10",
      file + " --from 200",
  };
  for (const std::string& args : cases) {
    Result r = record(args);
    EXPECT_EQ(r.code, 2) << args << "\n" << r.out;
    EXPECT_NE(r.out.find("usage"), std::string::npos) << args << "\n" << r.out;
  }
  EXPECT_TRUE(entries(out.path()).empty());
  Result help = run(std::string(MOONLARK_EXE) + " record --help");
  EXPECT_EQ(help.code, 0);
  for (const char* option : {"--size", "--fps", "--from", "--to", ".mp4", ".webm", ".mkv", ".wav"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

}  // namespace
