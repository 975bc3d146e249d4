// What the user sees when the data files, the data directory or the frames
// directory are wrong: one row per bad input, each with its message, its exit
// code and what it must leave behind. Runs the real program.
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

#include "platform/xm_player.h"
#include "support/fixtures.h"

namespace {

namespace fs = std::filesystem;

struct Result {
  int code;
  std::string out;  // stdout and stderr together
};

// Runs moonlark through /bin/sh, so a row can set limits (ulimit) first.
Result run_moonlark(const std::string& shell_prefix, const std::string& args) {
  std::string cmd = shell_prefix + " exec " + MOONLARK_EXE + " " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return {-1, "popen failed"};
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = pclose(p);
  if (WIFSIGNALED(status)) return {128 + WTERMSIG(status), out};
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

std::vector<uint8_t> source_file(const char* name) {
  return read_file(std::string(MOONLARK_SOURCE_DIR) + "/data/" + name);
}

void make_sparse(const std::string& path, off_t size) {
  int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(ftruncate(fd, size), 0) << path;
  ::close(fd);
}

// Files in `dir` whose names say a frame or the frame list was written
// completely, or that were left half written (NAME.part, .NAME.part-XXXXXX).
struct Leftovers {
  int pngs = 0;
  bool csv = false;
  int partial = 0;
};
Leftovers leftovers(const std::string& dir) {
  Leftovers l;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    std::string name = e.path().filename();
    if (name == "frames.csv") l.csv = true;
    else if (name.find(".part") != std::string::npos) ++l.partial;
    else if (name.ends_with(".png")) ++l.pngs;
  }
  return l;
}

bool running_as_root() { return geteuid() == 0; }

// The output less the one-line summary a successful frames run ends with.
std::string without_summary(const std::string& out) {
  const std::string start = "moonlark: frames: ";
  size_t at = out.find(start);
  if (at == std::string::npos || out.find(" written to ", at) == std::string::npos) return out;
  size_t end = out.find('\n', at);
  return out.substr(0, at) + (end == std::string::npos ? "" : out.substr(end + 1));
}

enum class Csv { kWritten, kAbsent };

struct Row {
  const char* what;
  // Prepares the data directory (holding a good picture and module to begin
  // with) and may say where the frames go and what limits the shell sets.
  std::function<void(const TempDir& data, std::string* frames_dir, std::string* shell)> prepare;
  std::string frames_args;  // after "frames DIR"
  int code;
  const char* says;         // a part of the output; "" for a silent run
  Csv csv;
};

class BadInput : public testing::Test {
 protected:
  void run_rows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.what);
      TempDir data, out;
      data.write("ember.cmp", source_file("ember.cmp"));
      data.write("moonlark.xm", source_file("moonlark.xm"));
      std::string frames_dir = out.path(), shell;
      row.prepare(data, &frames_dir, &shell);
      if (HasFatalFailure()) return;
      Result r = run_moonlark(shell, "--data-dir " + data.path() + " frames " + frames_dir + " " +
                                         row.frames_args);
      EXPECT_EQ(r.code, row.code) << r.out;
      if (*row.says) {
        EXPECT_NE(r.out.find(row.says), std::string::npos) << r.out;
      } else {
        EXPECT_EQ(without_summary(r.out), "");
      }
      Leftovers left = leftovers(frames_dir);
      EXPECT_EQ(left.partial, 0) << "half-written files left in " << frames_dir;
      EXPECT_EQ(left.csv, row.csv == Csv::kWritten);
      if (row.code != 0 && std::string(row.what).find("disk") == std::string::npos) {
        EXPECT_EQ(left.pngs, 0) << "a start-up failure draws no frame";
      }
    }
  }
};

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
      // The names an earlier version wrote through: a link planted there
      // must not carry the writes outside the folder.
      {"links planted at the old temporary names",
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
  const std::string cmd = std::string(MOONLARK_EXE) + " frames " + out.path() + " --to 3000 2>&1";
  FILE* first = popen(cmd.c_str(), "r");
  FILE* second = popen(cmd.c_str(), "r");
  ASSERT_TRUE(first && second);
  std::string said[2];
  FILE* runs[2] = {first, second};
  int codes[2];
  for (int i = 0; i < 2; ++i) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, runs[i])) > 0) said[i].append(buf, n);
    int status = pclose(runs[i]);
    codes[i] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

// A real full disk: a 256 KB tmpfs. Mounting needs root and a system that
// allows it; where it does not, the file-size-limit row above stands in.
TEST_F(BadInput, FramesOntoAFullTmpfs) {
  TempDir mount_point;
  if (!running_as_root() || mount("tmpfs", mount_point.path().c_str(), "tmpfs", 0, "size=256k") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here";
  Result r = run_moonlark("", "frames " + mount_point.path() + " --to 3000");
  Leftovers left = leftovers(mount_point.path());
  umount(mount_point.path().c_str());
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.out.find("No space left on device"), std::string::npos) << r.out;
  EXPECT_FALSE(left.csv);
  EXPECT_EQ(left.partial, 0);
  EXPECT_GT(left.pngs, 0) << "the frames before the disk filled stay, each whole";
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
