// What the user sees when frames cannot be written as asked: paths that
// lead outside the folder or to files that are not ours, writer threads that
// cannot start, two runs into one folder, a disk that fills. Each with its
// message, its exit code and what it must leave behind. Runs the real program.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "bad_input_fixtures.h"
#include "support/fixtures.h"
#include "support/run_command.h"

namespace {

namespace fs = std::filesystem;

using namespace bad_input_fixtures;

std::string text_of(const std::string& path) {
  std::vector<uint8_t> bytes = read_file(path);
  return std::string(bytes.begin(), bytes.end());
}

mode_t mode_of(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// What a frames run may do to a folder that already holds files: write its
// own frames whole, by rename, and nothing through a link, over a read-only
// or non-regular file, or (with --no-clobber) over anything at all; say what
// became of an earlier run's frames; --clean removes those and nothing else.
// Each row prepares the frames folder `dir` and a file `victim` beside it,
// and checks what is left.
TEST_F(BadInput, FramesWriteOnlyWhereAsked) {
  struct Case {
    const char* what;
    std::function<void(const std::string& dir, const std::string& victim)> prepare;
    std::string args;
    int code;
    const char* says;
    std::function<void(const std::string& dir, const std::string& victim)> check;
  };
  const std::string precious = "precious, not a frame\n";
  auto write_text = [](const std::string& path, const std::string& text, mode_t mode = 0644) {
    { std::ofstream(path) << text; }
    chmod(path.c_str(), mode);
  };
  const std::vector<Case> cases = {
      // Links at NAME.part, the name a writer might use for its temporary,
      // must not carry the writes outside the folder.
      {"links planted at NAME.part names",
       [&](const std::string& dir, const std::string& victim) {
         fs::create_symlink(victim, dir + "/000006.png.part");
         fs::create_symlink(victim, dir + "/frames.csv.part");
       },
       "--to 10", 0, "written to",
       [&](const std::string& dir, const std::string& victim) {
         EXPECT_EQ(text_of(victim), precious) << "written through a planted link";
         EXPECT_TRUE(fs::is_symlink(dir + "/000006.png.part"));
         EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir + "/000006.png")));
       }},
      {"a frame's name is a link: refused before drawing, the link and its target kept",
       [&](const std::string& dir, const std::string& victim) { fs::create_symlink(victim, dir + "/000003.png"); },
       "--to 10", 1, "000003.png is a symbolic link; not replaced",
       [&](const std::string& dir, const std::string& victim) {
         EXPECT_EQ(text_of(victim), precious);
         EXPECT_TRUE(fs::is_symlink(dir + "/000003.png"));
         EXPECT_FALSE(fs::exists(dir + "/000000.png")) << "refused only after drawing";
       }},
      {"frames.csv is a link",
       [&](const std::string& dir, const std::string& victim) { fs::create_symlink(victim, dir + "/frames.csv"); },
       "--to 10", 1, "frames.csv is a symbolic link; not replaced",
       [&](const std::string&, const std::string& victim) { EXPECT_EQ(text_of(victim), precious); }},
      // --clean takes the link away, never what it points to, and the new
      // frames.csv is a file of its own.
      {"frames.csv is a link, with --clean",
       [&](const std::string& dir, const std::string& victim) { fs::create_symlink(victim, dir + "/frames.csv"); },
       "--to 10 --clean", 0, "0 old frames and frames.csv removed first (--clean)",
       [&](const std::string& dir, const std::string& victim) {
         EXPECT_EQ(text_of(victim), precious);
         EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir + "/frames.csv")));
         EXPECT_EQ(text_of(dir + "/frames.csv").rfind("frame,ticks,step\n0,0,", 0), 0u);
       }},
      {"a read-only frame is refused, as cp and ffmpeg would",
       [&](const std::string& dir, const std::string&) { write_text(dir + "/000002.png", "old", 0444); },
       "--to 10", 1, "000002.png is read-only; not replaced",
       [&](const std::string& dir, const std::string&) {
         EXPECT_EQ(text_of(dir + "/000002.png"), "old");
         EXPECT_EQ(mode_of(dir + "/000002.png"), 0444u);
       }},
      {"a replaced frame keeps its mode",
       [&](const std::string& dir, const std::string&) { write_text(dir + "/000001.png", "old", 0600); },
       "--to 10", 0, "old frames there: 1 replaced, 0 kept",
       [&](const std::string& dir, const std::string&) {
         EXPECT_NE(text_of(dir + "/000001.png"), "old");
         EXPECT_EQ(mode_of(dir + "/000001.png"), 0600u);
         EXPECT_EQ(mode_of(dir + "/000002.png"), 0666u & ~0022u) << "a new frame gets the umask's mode";
       }},
      // Found before the render, not when its turn comes: the .part file of
      // a failed rename is never left behind.
      {"a directory under a frame's name",
       [&](const std::string& dir, const std::string&) { fs::create_directory(dir + "/000004.png"); },
       "--to 10", 1, "000004.png is a directory",
       [&](const std::string& dir, const std::string&) { EXPECT_TRUE(fs::is_directory(dir + "/000004.png")); }},
      {"a FIFO under a frame's name",
       [&](const std::string& dir, const std::string&) { mkfifo((dir + "/000005.png").c_str(), 0644); },
       "--to 10", 1, "000005.png is not a regular file; not replaced",
       [&](const std::string& dir, const std::string&) { EXPECT_TRUE(fs::is_fifo(dir + "/000005.png")); }},
      {"--no-clobber refuses to replace an earlier run's frames",
       [&](const std::string& dir, const std::string&) { write_text(dir + "/000007.png", "old"); },
       "--to 10 --no-clobber", 1, "000007.png already exists; not replaced (--no-clobber)",
       [&](const std::string& dir, const std::string&) {
         EXPECT_EQ(text_of(dir + "/000007.png"), "old");
         EXPECT_FALSE(fs::exists(dir + "/000000.png"));
       }},
      {"-n writes into a folder that holds no frames of the range",
       [&](const std::string& dir, const std::string&) { write_text(dir + "/000500.png", "old"); },
       "--to 10 -n", 0, "old frames there: 0 replaced, 1 kept",
       [&](const std::string& dir, const std::string&) { EXPECT_EQ(text_of(dir + "/000500.png"), "old"); }},
      {"--clean removes an earlier run's frames and frames.csv, and nothing else",
       [&](const std::string& dir, const std::string& victim) {
         for (const char* name : {"000500.png", "009999.png", "frames.csv"}) write_text(dir + "/" + name, "old");
         for (const char* name : {"notes.txt", "12345.png", "0000001.png", "000001.png.bak", "frames.csv~", "00000a.png"})
           write_text(dir + "/" + name, precious);
         fs::create_symlink(victim, dir + "/000600.png");  // the link goes, its target stays
       },
       "--to 10 --clean", 0, "3 old frames and frames.csv removed first (--clean)",
       [&](const std::string& dir, const std::string& victim) {
         for (const char* name : {"000500.png", "009999.png", "000600.png"})
           EXPECT_FALSE(fs::exists(fs::symlink_status(dir + "/" + name))) << name;
         for (const char* name : {"notes.txt", "12345.png", "0000001.png", "000001.png.bak", "frames.csv~", "00000a.png"})
           EXPECT_EQ(text_of(dir + "/" + name), precious) << name;
         EXPECT_EQ(text_of(victim), precious);
         EXPECT_TRUE(fs::exists(dir + "/000010.png"));
         EXPECT_NE(text_of(dir + "/frames.csv"), "old");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir data, out;
    data.write("ember.cmp", source_file("ember.cmp"));
    const std::string dir = out.file("frames"), victim = out.file("victim");
    fs::create_directory(dir);
    { std::ofstream(victim) << precious; }
    c.prepare(dir, victim);
    Result r = run_moonlark("umask 022;", "--data-dir " + data.path() + " frames " + dir + " " + c.args);
    EXPECT_EQ(r.code, c.code) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    EXPECT_EQ(leftovers(dir).partial, &c == &cases.front() ? 2 : 0) << "half-written files left";
    c.check(dir, victim);
  }
}

// Writer threads that cannot start (a process limit, a container's pids
// limit, no address space for their stacks): the frames are written with
// fewer threads, or between drawing them, with a note; the bytes are those
// of a run with every thread, and nothing is left half written. The stack
// size limit sets each thread's stack, so a stack limit above the
// address-space limit makes every std::thread fail, root or not.
TEST_F(BadInput, WriterThreadsThatCannotStart) {
  struct Case {
    const char* what;
    std::string shell;
  };
  const Case cases[] = {
      {"no thread can start", "ulimit -s 4000000; ulimit -v 3000000;"},
      {"only some can start", "ulimit -s 400000; ulimit -v 1600000;"},
  };
  TempDir reference;
  ASSERT_EQ(run_moonlark("", "frames " + reference.path() + " --to 300").code, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // About three stacks of 400 MB fit: a machine that asks for no more
    // writers than that has none refused.
    if (&c != &cases[0] && std::thread::hardware_concurrency() <= 5) continue;
    TempDir out;
    const Result r = run_moonlark(c.shell, "frames " + out.path() + " --to 300");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find(" writer threads could start (Resource temporarily unavailable)"), std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("terminate"), std::string::npos) << r.out;
    const Leftovers left = leftovers(out.path());
    EXPECT_EQ(left.partial, 0);
    EXPECT_EQ(left.pngs, 301);
    EXPECT_EQ(read_file(out.file("frames.csv")), read_file(reference.file("frames.csv")));
    for (int f : {0, 150, 300}) {
      char name[16];
      std::snprintf(name, sizeof name, "/%06d.png", f);
      EXPECT_EQ(read_file(out.path() + name), read_file(reference.path() + name)) << name;
    }
  }
}

// Two runs into one folder at once: each file is written whole under a name
// of its own and renamed into place, so neither run trips over the other's.
TEST_F(BadInput, TwoFramesRunsIntoOneFolder) {
  TempDir out;
  const std::string cmd = std::string(MOONLARK_EXE) + " frames " + out.path() + " --to 3000";
  StartedCommand first(cmd);
  StartedCommand second(cmd);
  ASSERT_TRUE(first.started() && second.started());
  std::string said[2];
  StartedCommand* runs[2] = {&first, &second};
  int codes[2];
  for (int i = 0; i < 2; ++i) {
    const CommandResult r = runs[i]->finish();
    said[i] = r.out;
    codes[i] = r.code;
  }
  EXPECT_EQ(codes[0], 0) << said[0];
  EXPECT_EQ(codes[1], 0) << said[1];
  Leftovers left = leftovers(out.path());
  EXPECT_EQ(left.partial, 0);
  EXPECT_EQ(left.pngs, 3001);
  EXPECT_TRUE(left.csv);
  // Every frame whole: the same bytes as a run of its own writes.
  TempDir alone;
  ASSERT_EQ(run_moonlark("", "frames " + alone.path() + " --to 3000").code, 0);
  for (int f : {0, 1000, 2999, 3000}) {
    char name[16];
    std::snprintf(name, sizeof name, "/%06d.png", f);
    EXPECT_EQ(read_file(out.path() + name), read_file(alone.path() + name)) << name;
  }
  EXPECT_EQ(read_file(out.file("frames.csv")), read_file(alone.file("frames.csv")));
}

// A frame that cannot be written mid-run: the run fails naming that frame's
// file, and every frame before it is on disk whole, with the bytes a run
// that could write them all gives. Under a file size limit of 8 KB the
// title cards' frames (about 2 KB) fit and the blob curve's first, 888, does
// not; on a real full disk (a 1 MB tmpfs, which needs root and a system
// that allows mounting) whichever frame first finds no room is named. The
// frames are written by several threads, so on a busy machine a frame can
// be overtaken by dozens of later ones: the disk holds some 250 title-card
// frames, so the first to find it full still comes well after the start.
TEST_F(BadInput, AFrameThatCannotBeWrittenLeavesEveryFrameBeforeItWhole) {
  struct Case {
    const char* what;
    const char* shell;
    bool tmpfs;
    int from;
    int failing;  // the frame named, or -1: whichever found no room
    const char* why;
  };
  const Case cases[] = {
      {"a file size limit", "ulimit -f 8; trap '' XFSZ;", false, 860, 888, "write failed (File too large)"},
      {"a full tmpfs", "", true, 0, -1, "No space left on device"},
  };
  TempDir reference;
  ASSERT_EQ(run_moonlark("", "frames " + reference.path() + " --to 1000").code, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir out;
    if (c.tmpfs && (!running_as_root() || mount("tmpfs", out.path().c_str(), "tmpfs", 0, "size=1m") != 0)) {
      std::printf("skipped: %s (cannot mount a small tmpfs here)\n", c.what);
      continue;
    }
    const Result r = run_moonlark(c.shell, "frames " + out.path() + " --from " + std::to_string(c.from) + " --to 3000");
    const Leftovers left = leftovers(out.path());
    // The frame named, and the frames before it as they are, read before a
    // tmpfs goes.
    int named = -1;
    const size_t at = r.out.find(".png: ");
    if (at != std::string::npos && at >= 6) named = std::atoi(r.out.substr(at - 6, 6).c_str());
    std::vector<int> missing, wrong;
    for (int n = c.from; n < named && n <= 1000; ++n) {
      char name[32];
      std::snprintf(name, sizeof name, "/%06d.png", n);
      if (!fs::is_regular_file(out.path() + name)) {
        missing.push_back(n);
      } else if (read_file(out.path() + name) != read_file(reference.path() + name)) {
        wrong.push_back(n);
      }
    }
    if (c.tmpfs) umount(out.path().c_str());
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find(c.why), std::string::npos) << r.out;
    if (c.failing >= 0) {
      EXPECT_EQ(named, c.failing) << r.out;
    }
    EXPECT_GT(named, c.from + 10) << "no failing frame named after the first few: " << r.out;
    EXPECT_LE(named, 1000) << r.out;
    EXPECT_TRUE(missing.empty()) << missing.size() << " frames before the failure missing, from " << missing.front();
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " frames before the failure differ, from " << wrong.front();
    EXPECT_FALSE(left.csv);
    EXPECT_EQ(left.partial, 0) << "half-written files left";
  }
}

}  // namespace
