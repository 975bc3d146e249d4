// Fuzz target: the command line. The input is the arguments, NUL-separated.
// It goes through the program's own parser and every subcommand's option
// checks (frames' and record's positions, record's plan), which run before
// anything else does; nothing is rendered or written. What the parser hands
// on must hold what the checks promised.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/cli/command_line.h"
#include "driver/position_text.h"

namespace {
[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "command line: %s\n", what);
  std::abort();
}

void check(const CommandLine& cl) {
  const int64_t length = kShowFrames;
  switch (cl.command) {
    case CommandLine::Command::kFrames:
      if (cl.frames.from < 0 || cl.frames.from >= length) fail("--from outside the show");
      if (cl.frames.to != -1 && (cl.frames.to < cl.frames.from || cl.frames.to >= length - 1))
        fail("--to outside the show or before --from");
      break;
    case CommandLine::Command::kRecord: {
      RecordPlan plan;
      if (!make_record_plan(cl.record, &plan).empty()) fail("a record plan refused after the checks passed");
      if (plan.first_frame < 0 || plan.first_frame >= length) fail("record starts outside the show");
      if (plan.end_frame != -1 && (plan.end_frame <= plan.first_frame || plan.end_frame > length))
        fail("record ends outside the show");
      if (plan.fps < 1 || plan.fps > kShowFps) fail("a frame rate out of range");
      if (plan.picture_x < 0 || plan.picture_y < 0 || plan.picture_x + plan.picture_width > plan.width ||
          plan.picture_y + plan.picture_height > plan.height || plan.picture_width % 2 || plan.picture_height % 2)
        fail("the picture does not fit the video");
      break;
    }
    case CommandLine::Command::kShow:
      if (cl.show.start.first_step >= timeline_length) fail("a start past the timeline");
      if (cl.show.live.scale < 1 || cl.show.live.scale > 16) fail("a window scale out of range");
      break;
    case CommandLine::Command::kListAudioDevices:
      break;
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args{"moonlark"};
  std::string current;
  for (size_t i = 0; i < size && args.size() < 40; ++i) {
    if (data[i] == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(data[i]);
    }
  }
  if (!current.empty()) args.push_back(current);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  CommandLine cl;
  const int code = parse_command_line(static_cast<int>(args.size()), argv.data(), &cl);
  if (code == -1) {
    check(cl);
  } else if (code < 0 || code > 2) {
    fail("an exit status other than 0, 1 or 2");
  }
  return 0;
}
