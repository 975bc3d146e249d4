// Shared by the bad-input and bad-output tests: running the program through
// the shell, the data files, what a frames folder was left holding, and the
// fixture that runs a table of bad inputs.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/run_command.h"

namespace bad_input_fixtures {

using Result = CommandResult;  // code, and stdout and stderr together

// Runs moonlark through /bin/sh, so a row can set limits (ulimit) first.
inline Result run_moonlark(const std::string& shell_prefix, const std::string& args) {
  return run_command(shell_prefix + " exec " + MOONLARK_EXE + " " + args);
}

inline std::vector<uint8_t> source_file(const char* name) {
  return read_file(std::string(MOONLARK_SOURCE_DIR) + "/data/" + name);
}

// Files in `dir` whose names say a frame or the frame list was written
// completely, or that were left half written (NAME.part, .NAME.part-XXXXXX).
struct Leftovers {
  int pngs = 0;
  bool csv = false;
  int partial = 0;
};
inline Leftovers leftovers(const std::string& dir) {
  Leftovers l;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    std::string name = e.path().filename();
    if (name == "frames.csv") l.csv = true;
    else if (name.find(".part") != std::string::npos) ++l.partial;
    else if (name.ends_with(".png")) ++l.pngs;
  }
  return l;
}

inline bool running_as_root() { return geteuid() == 0; }

// The output less the one-line summary a successful frames run ends with.
inline std::string without_summary(const std::string& out) {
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

}  // namespace bad_input_fixtures
