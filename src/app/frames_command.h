// `moonlark frames DIR`: the offline show written frame by frame as indexed
// PNGs, with frames.csv beside them.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

struct FramesOptions {
  std::string dir;
  // --from and --to as written: positions as driver/position_text.h reads
  // them, plain numbers being frame numbers; check_frames_options turns them
  // into the frames below.
  std::string from_text, to_text;
  // --start as written: a position whose bare number is seconds, as in every
  // command; it stands for --from.
  std::string start_text;
  long long from = 0;
  long long to = -1;  // the last frame written; -1: to the end of the show
  std::string data_dir;
  bool no_clobber = false;  // replace no file
  bool clean = false;       // remove an earlier run's NNNNNN.png and frames.csv first
  bool resume = false;      // keep the frames already there that are whole; write the rest
  // --view NAME: the view's RGB pictures at --size, for the frames whose
  // scene has it, instead of the plain frames. Empty: the plain frames.
  std::string view;
  std::string size_text = "1280x960";
  int width = 1280, height = 960;
};

// Adds `frames DIR [--from POS] [--to POS]`, filling `options`.
CLI::App* add_frames_command(CLI::App& app, FramesOptions* options);
// Reads --from and --to into `from` and `to`; "" or the usage error.
std::string check_frames_options(FramesOptions* options);
// The one-line usage printed under frames' usage errors.
std::string frames_usage();
// Writes the frames of the offline show as indexed PNGs and frames.csv.
// Returns the exit code.
int write_frames(const FramesOptions& options);
