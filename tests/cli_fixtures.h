// Shared by the command-line tests: running the program with a time limit,
// a fixture with a data folder holding a test picture and an output folder,
// and the frames a frames.csv lists.
#pragma once

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/run_command.h"

namespace cli_fixtures {

using Result = CommandResult;  // code, and stdout and stderr together

// Runs moonlark with the arguments; captures stdout and stderr together. A
// run that outlives `seconds` is ended (status 124): an option check that
// lets a bad value through must not play the whole show. `env`: variables
// set for it ("NAME=value ...").
inline Result moonlark(const std::string& args, int seconds = 120, const std::string& env = "") {
  std::string cmd = (env.empty() ? "" : "env " + env + " ") + "timeout " + std::to_string(seconds) + " " +
                    MOONLARK_EXE + " " + args;
  return run_command(cmd);
}

class Cli : public testing::Test {
 protected:
  TempDir data;
  TempDir out;
  void SetUp() override { data.write("ember.cmp", test_picture()); }
  std::string data_arg() const { return "--data-dir " + data.path() + " "; }
};

// Frames as the frames command wrote them, from frames.csv.
inline std::string csv_frames(const std::string& path) {
  std::ifstream csv(path);
  std::string line, frames;
  std::getline(csv, line);
  while (std::getline(csv, line)) frames += (frames.empty() ? "" : " ") + line.substr(0, line.find(','));
  return frames;
}

}  // namespace cli_fixtures
