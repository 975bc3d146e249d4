// What the user sees when the data files, the data directory or the frames
// directory are wrong: one row per bad input, each with its message, its exit
// code and what it must leave behind (bad_output_test.cpp has the frames that
// cannot be written as asked). Runs the real program.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "bad_input_fixtures.h"
#include "platform/xm_player.h"
#include "support/fixtures.h"

namespace {

namespace fs = std::filesystem;

using namespace bad_input_fixtures;

void make_sparse(const std::string& path, off_t size) {
  int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(ftruncate(fd, size), 0) << path;
  ::close(fd);
}

auto write_ember(std::vector<uint8_t> bytes) {
  return [bytes](const TempDir& d, std::string*, std::string*) { d.write("ember.cmp", bytes); };
}
auto write_module(std::vector<uint8_t> bytes) {
  return [bytes](const TempDir& d, std::string*, std::string*) { d.write("moonlark.xm", bytes); };
}
std::vector<uint8_t> prefix(std::vector<uint8_t> bytes, size_t n) {
  bytes.resize(n);
  return bytes;
}

TEST_F(BadInput, SceneDataFile) {
  std::vector<uint8_t> picture = source_file("ember.cmp");
  std::vector<uint8_t> large = picture;
  large.resize(8u << 20, 0x5A);  // 8 MB: a picture with a long tail nobody reads
  std::vector<uint8_t> high(64000, 255);  // every pixel past the 164 colours
  std::vector<uint8_t> noise(64000);
  uint32_t seed = 12345;
  for (auto& b : noise) b = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 24);

  const std::string whole_show = "--from 9446";  // the whole show, only its last frame written
  std::vector<Row> rows = {
      // A --data-dir without the file falls back to the built-in copy, as the
      // lookup order says: the show runs.
      {"missing: the built-in copy is used",
       [](const TempDir& d, std::string*, std::string*) { fs::remove(d.file("ember.cmp")); },
       "--to 2", 0, "", Csv::kWritten},
      // A link the user put there that leads nowhere is an unreadable file,
      // not a missing one: the built-in copy does not stand in for it.
      {"a link to nothing",
       [](const TempDir& d, std::string*, std::string*) {
         fs::remove(d.file("ember.cmp"));
         fs::create_symlink(d.file("gone.cmp"), d.file("ember.cmp"));
       },
       "--to 2", 1, "ember.cmp is a symbolic link to nothing", Csv::kAbsent},
      {"a link loop",
       [](const TempDir& d, std::string*, std::string*) {
         fs::remove(d.file("ember.cmp"));
         fs::create_symlink(d.file("ember.cmp"), d.file("ember.cmp"));
       },
       "--to 2", 1, "ember.cmp cannot be read (Too many levels of symbolic links)", Csv::kAbsent},
      {"empty", write_ember({}), "", 1, "\"ember.cmp\" is 0 bytes long", Csv::kAbsent},
      {"one byte short", write_ember(prefix(picture, 63999)), "", 1, "moonlark: Scene data \"ember.cmp\" is 63999 bytes long", Csv::kAbsent},
      {"a directory",
       [](const TempDir& d, std::string*, std::string*) {
         fs::remove(d.file("ember.cmp"));
         fs::create_directory(d.file("ember.cmp"));
       },
       "", 1, "ember.cmp is a directory", Csv::kAbsent},
      {"a device that never ends",
       [](const TempDir& d, std::string*, std::string*) {
         fs::remove(d.file("ember.cmp"));
         fs::create_symlink("/dev/zero", d.file("ember.cmp"));
       },
       "", 1, "ember.cmp is not a regular file", Csv::kAbsent},
      {"larger than any memory block (5 GB, sparse)",
       [](const TempDir& d, std::string*, std::string*) { make_sparse(d.file("ember.cmp"), 5ll << 30); },
       "", 1, "ember.cmp is too large (5368709120 bytes; a data file may hold at most 16 MB)", Csv::kAbsent},
      // Refused from its size: a read of it would take seconds and a
      // gigabyte before any frame.
      {"1 GB (sparse), refused before it is read",
       [](const TempDir& d, std::string*, std::string*) { make_sparse(d.file("ember.cmp"), 1ll << 30); },
       "", 1, "ember.cmp is too large (1073741824 bytes; a data file may hold at most 16 MB)", Csv::kAbsent},
      {"one byte over the bound",
       [](const TempDir& d, std::string*, std::string*) { make_sparse(d.file("ember.cmp"), (16ll << 20) + 1); },
       "", 1, "ember.cmp is too large (16777217 bytes; a data file may hold at most 16 MB)", Csv::kAbsent},
      {"at the bound (16 MB): loads", write_ember(prefix(large, 16u << 20)), "--to 0", 0, "", Csv::kWritten},
      // Under an address-space limit that leaves the show room but not the
      // file's copies: refused with the file's message, not an abort.
      {"larger than the free memory (16 MB under a 100 MB address-space limit)",
       [](const TempDir& d, std::string*, std::string* shell) {
         make_sparse(d.file("ember.cmp"), 16ll << 20);
         *shell = "ulimit -v 100000;";
       },
       "", 1, "ember.cmp is too large for the free memory", Csv::kAbsent},
      {"large but loadable (8 MB)", write_ember(large), "--to 0", 0, "", Csv::kWritten},
      {"pixels above 163, the whole show", write_ember(high), whole_show, 0, "", Csv::kWritten},
      {"random pixels, the whole show", write_ember(noise), whole_show, 0, "", Csv::kWritten},
  };
  if (running_as_root()) {
    // Permission bits do not stop root's reads: the file loads as usual.
    rows.push_back({"unreadable (mode 000, read by root anyway)",
                    [](const TempDir& d, std::string*, std::string*) { chmod(d.file("ember.cmp").c_str(), 0); },
                    "--to 0", 0, "", Csv::kWritten});
  } else {
    rows.push_back({"unreadable (mode 000)",
                    [](const TempDir& d, std::string*, std::string*) { chmod(d.file("ember.cmp").c_str(), 0); },
                    "", 1, "ember.cmp cannot be read (Permission denied)", Csv::kAbsent});
  }
  run_rows(rows);
}

TEST_F(BadInput, MusicModule) {
  std::vector<uint8_t> module = source_file("moonlark.xm");
  const std::vector<uint8_t> png_file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13,
                                         'I',  'H', 'D', 'R', 0,    0,    1,    64,   0, 0, 0, 200};
  std::vector<uint8_t> garbage(5000);
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 7 + 3);
  // A module that cannot be played leaves a silent show that still runs to
  // its end: exit 0, with the reason on stderr.
  const std::vector<Row> rows = {
      {"missing: the built-in copy is used",
       [](const TempDir& d, std::string*, std::string*) { fs::remove(d.file("moonlark.xm")); },
       "--to 0", 0, "", Csv::kWritten},
      {"empty", write_module({}), "--to 0", 0, "moonlark.xm: the file is empty); the show runs silently",
       Csv::kWritten},
      {"truncated inside its header", write_module(prefix(module, 100)), "--to 0", 0,
       "moonlark.xm: the module is damaged); the show runs silently", Csv::kWritten},
      // libxmp plays what there is of a module cut inside its samples.
      {"truncated inside its samples", write_module(prefix(module, module.size() / 2)), "--to 0", 0, "",
       Csv::kWritten},
      {"garbage", write_module(garbage), "--to 0", 0,
       "moonlark.xm: not a module libxmp can play); the show runs silently", Csv::kWritten},
      {"another format (a PNG)", write_module(png_file), "--to 0", 0,
       "moonlark.xm: not a module libxmp can play); the show runs silently", Csv::kWritten},
      {"a directory",
       [](const TempDir& d, std::string*, std::string*) {
         fs::remove(d.file("moonlark.xm"));
         fs::create_directory(d.file("moonlark.xm"));
       },
       "--to 0", 0, "moonlark.xm is a directory); the show runs silently", Csv::kWritten},
      {"1 GB (sparse), refused before it is read",
       [](const TempDir& d, std::string*, std::string*) { make_sparse(d.file("moonlark.xm"), 1ll << 30); },
       "--to 0", 0,
       "moonlark.xm is too large (1073741824 bytes; a data file may hold at most 16 MB)); the show runs silently",
       Csv::kWritten},
  };
  run_rows(rows);
}

TEST_F(BadInput, DataAndFramesDirectories) {
  std::vector<Row> rows = {
      // Made when missing, with its parents, as mkdir -p would.
      {"frames into a directory that does not exist (nor its parent)",
       [](const TempDir&, std::string* dir, std::string*) { *dir += "/missing/deeper"; }, "--to 2", 0, "",
       Csv::kWritten},
      {"frames into a file",
       [](const TempDir& d, std::string* dir, std::string*) { *dir = d.file("ember.cmp"); }, "", 1,
       "is not a directory", Csv::kAbsent},
      {"frames into a directory below a file",
       [](const TempDir& d, std::string* dir, std::string*) { *dir = d.file("ember.cmp") + "/frames"; }, "", 1,
       "ember.cmp is not a directory", Csv::kAbsent},
      // Nobody, root included, can create files in /proc/self.
      {"frames into a directory nobody can write",
       [](const TempDir&, std::string* dir, std::string*) { *dir = "/proc/self"; }, "--to 0", 1,
       "cannot write in /proc/self", Csv::kAbsent},
      // A per-file size limit of 8 KB: the title cards' frames (about 2 KB
      // each) are written, the frame list (14 KB) cannot be, and nothing
      // claims the run succeeded.
      {"frames onto a disk that fills under the frame list (file size limit)",
       [](const TempDir&, std::string*, std::string* shell) { *shell = "ulimit -f 8; trap '' XFSZ;"; },
       "--to 700", 1, "frames.csv: write failed (File too large)", Csv::kAbsent},
      // The same limit reached by a frame (the blob curve's are larger than
      // 8 KB): the frame that failed is named, nothing is left half written.
      {"frames onto a disk that fills under a frame (file size limit)",
       [](const TempDir&, std::string*, std::string* shell) { *shell = "ulimit -f 8; trap '' XFSZ;"; },
       "--from 880 --to 1000", 1, ".png: write failed (File too large)", Csv::kAbsent},
  };
  if (!running_as_root()) {
    rows.push_back({"frames into a directory without write permission",
                    [](const TempDir&, std::string* dir, std::string*) { chmod(dir->c_str(), 0555); }, "--to 0",
                    1, "cannot write", Csv::kAbsent});
  }
  run_rows(rows);

  TempDir data, out;
  data.write("a-file", {1});
  ASSERT_EQ(mkfifo(data.file("a-fifo").c_str(), 0600), 0);
  for (const auto& [dir, says] : std::vector<std::pair<std::string, std::string>>{
           {data.path() + "/missing", "does not exist"},
           {data.file("a-file"), "is not a directory"},
           {data.file("a-fifo"), "is not a directory"}}) {
    Result r = run_moonlark("", "--data-dir " + dir + " frames " + out.path());
    EXPECT_EQ(r.code, 1) << dir;
    EXPECT_NE(r.out.find("data directory " + dir + " " + says), std::string::npos) << r.out;
    EXPECT_TRUE(fs::is_empty(out.path())) << dir;
  }
}

// Numbers are read as written, in decimal; a bad or out-of-range position is
// a usage error naming the option and the show's range, before any frame.
TEST_F(BadInput, FramePositions) {
  const auto as_is = [](const TempDir&, std::string*, std::string*) {};
  const std::string range = " (the show runs from 0 to 134.95 s, frames 0 to 9446)";
  const std::vector<Row> rows = {
      {"a negative start", as_is, "--from -1", 2, "--from -1 is before the start of the show (", Csv::kAbsent},
      {"a negative end", as_is, "--to -5", 2, "--to -5 is before the start of the show (", Csv::kAbsent},
      {"a start past the end", as_is, "--from 9447", 2, "--from 9447 is past the end of the show (", Csv::kAbsent},
      {"a start past any integer", as_is, "--from 1000000000000000000", 2,
       "--from 1000000000000000000 is past the end of the show (", Csv::kAbsent},
      {"the largest integer", as_is, "--from 9223372036854775807", 2,
       "--from 9223372036854775807 is past the end of the show (", Csv::kAbsent},
      {"an exponent, not a number as written", as_is, "--from 1e300", 2,
       "--from '1e300' is not a position: write a time (12.5s, 1:05), a frame (#140)", Csv::kAbsent},
      {"hexadecimal", as_is, "--to 0x10", 2, "--to '0x10' is not a position", Csv::kAbsent},
      {"a fraction of a frame", as_is, "--from 12.5", 2, "write 12.5s for a time or #12 for a frame", Csv::kAbsent},
      {"the end before the start", as_is, "--from 20 --to 10", 2, "--to 10 is before --from 20 (", Csv::kAbsent},
      {"a scene's end before its start", as_is, "--from swirl_scene --to warp_scene", 2,
       "--to warp_scene is before --from swirl_scene (", Csv::kAbsent},
      {"an end past the end of the show: to its end", as_is, "--from 9446 --to 99999999999999999999", 0, "",
       Csv::kWritten},
  };
  run_rows(rows);
  // The range is in every message, as text a user can act on, not a 309-digit bound.
  for (const Row& row : rows) {
    if (row.code != 2 || std::string(row.what).find("hex") != std::string::npos ||
        std::string(row.what).find("fraction") != std::string::npos ||
        std::string(row.what).find("exponent") != std::string::npos)
      continue;
    TempDir out;
    Result r = run_moonlark("", "frames " + out.path() + " " + row.frames_args);
    EXPECT_NE(r.out.find(range), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("usage: moonlark frames DIR"), std::string::npos) << r.out;
    EXPECT_LT(r.out.size(), 400u) << r.out;
  }
}

}  // namespace

namespace {

// Modules that once brought the player down while it played (found by the
// module fuzzer, kept in its corpus): they load and play, or are refused,
// without a fault.
TEST(BadModule, PlaysOrIsRefusedWithoutAFault) {
  for (const char* name : {"crash-envelope-position-without-instruments", "crash-envelope-position-with-instruments"}) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> bytes = read_file(std::string(MOONLARK_SOURCE_DIR) + "/tests/fuzz_corpus/fuzz_module/" + name);
    ASSERT_FALSE(bytes.empty());
    XmPlayer player;
    std::string error;
    if (!player.load(bytes, &error)) continue;
    ASSERT_TRUE(player.start());
    std::vector<int16_t> out(2 * 4096);
    for (int i = 0; i < 50; ++i) player.render(out.data(), 4096);
    player.release();
  }
}

}  // namespace
