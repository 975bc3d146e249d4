// The moonlark command line: every option, where it may stand and what it
// means to each subcommand, and every check that can be made before anything
// runs. Options of the whole program (--data-dir, -q, -v, and the window's)
// may stand on either side of a subcommand; a window option that means
// nothing to a subcommand is refused there, never ignored.
#pragma once

#include <string>

#include "app/frames_command.h"
#include "app/live_show.h"
#include "app/record/record_options.h"
#include "platform/messages.h"

struct CommandLine {
  enum class Command { kShow, kFrames, kRecord, kListAudioDevices } command = Command::kShow;
  Verbosity verbosity = Verbosity::kNormal;
  std::string data_dir;
  LiveShowOptions show;  // the show in a window
  // The subcommands.
  FramesOptions frames;
  RecordOptions record;
};

// Parses and checks the arguments. Returns -1 when the program should go on
// with `*command_line`; otherwise the exit code, after printing the help, the
// version, or the usage error with the usage line of the subcommand it
// concerns (exit 2).
int parse_command_line(int argc, char** argv, CommandLine* command_line);
