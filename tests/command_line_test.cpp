// What the parsed command line means, read straight from parse_command_line:
// options whose meaning depends on others or on where they stand.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/cli/command_line.h"

namespace {

// Parses "moonlark ARGS" (words split at spaces); -1 when it may go on.
int parse(const std::string& args, CommandLine* cl) {
  std::vector<std::string> words = {"moonlark"};
  for (size_t at = 0; at < args.size();) {
    const size_t space = args.find(' ', at);
    const size_t end = space == std::string::npos ? args.size() : space;
    if (end > at) words.push_back(args.substr(at, end - at));
    at = end + 1;
  }
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return parse_command_line(static_cast<int>(words.size()), argv.data(), cl);
}

// --integer-scale draws whole pixel blocks: it implies the nearest filter,
// whatever --filter says, on either side of it.
TEST(CommandLine, IntegerScaleImpliesTheNearestFilter) {
  struct Case {
    const char* args;
    ScaleMode mode;
    ScaleFilter filter;
  };
  const Case cases[] = {
      {"", ScaleMode::kAspect, ScaleFilter::kSharp},
      {"--filter sharp", ScaleMode::kAspect, ScaleFilter::kSharp},
      {"--filter nearest", ScaleMode::kAspect, ScaleFilter::kNearest},
      {"--integer-scale", ScaleMode::kInteger, ScaleFilter::kNearest},
      {"--integer-scale --filter sharp", ScaleMode::kInteger, ScaleFilter::kNearest},
      {"--filter sharp --integer-scale", ScaleMode::kInteger, ScaleFilter::kNearest},
      {"--stretch", ScaleMode::kStretch, ScaleFilter::kSharp},
      {"--stretch --filter nearest", ScaleMode::kStretch, ScaleFilter::kNearest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    CommandLine cl;
    ASSERT_EQ(parse(c.args, &cl), -1);
    EXPECT_EQ(cl.command, CommandLine::Command::kShow);
    EXPECT_EQ(cl.show.live.scale_mode, c.mode);
    EXPECT_EQ(cl.show.live.filter, c.filter);
  }
}

// Options of the whole program mean the same before the subcommand as after.
TEST(CommandLine, StretchBeforeRecordMeansWhatItMeansAfter) {
  struct Case {
    const char* args;
    bool stretch;
  };
  const Case cases[] = {
      {"record show.mp4", false},
      {"record show.mp4 --stretch", true},
      {"--stretch record show.mp4", true},
      {"--stretch record show.mp4 --stretch", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    CommandLine cl;
    ASSERT_EQ(parse(c.args, &cl), -1);
    EXPECT_EQ(cl.command, CommandLine::Command::kRecord);
    EXPECT_EQ(cl.record.stretch, c.stretch);
  }
}

// The window's presentation: vsync on unless asked off; a value that is
// neither is refused (exit 2), not taken as one of them.
TEST(CommandLine, VsyncIsOnUnlessAskedOff) {
  struct Case {
    const char* args;
    int code;
    bool vsync;
  };
  const Case cases[] = {
      {"", -1, true}, {"--vsync on", -1, true}, {"--vsync off", -1, false},
      {"--vsync=off --fullscreen", -1, false}, {"--vsync no", 2, true}, {"--vsync", 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    CommandLine cl;
    ASSERT_EQ(parse(c.args, &cl), c.code);
    if (c.code == -1) {
      EXPECT_EQ(cl.show.live.vsync, c.vsync);
    }
  }
}

}  // namespace
