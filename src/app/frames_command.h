// `moonlark frames DIR`: the offline show written frame by frame as indexed
// PNGs, with frames.csv beside them.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

struct FramesOptions {
  std::string dir;
  long long from = 0;
  long long to = -1;  // -1: to the end of the show
  std::string data_dir;
  bool no_clobber = false;  // replace no file
  bool clean = false;       // remove an earlier run's NNNNNN.png and frames.csv first
};

// Adds `frames DIR [--from N] [--to N]`, filling `options`.
CLI::App* add_frames_command(CLI::App& app, FramesOptions* options);
// Writes the frames of the offline show as indexed PNGs and frames.csv.
// Returns the exit code.
int write_frames(const FramesOptions& options);
