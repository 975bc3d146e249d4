// What `moonlark record` is asked to do, and the checks that turn its command
// line into a plan: the container from the file's extension, the picture
// size, the frame rate and the part of the show to record.
#pragma once

#include <cstdint>
#include <string>

#include "driver/position_text.h"

enum class Container { kWav, kMp4, kWebm, kMkv };

struct RecordOptions {
  std::string file;
  std::string size = "1280x960";
  int fps = 70;
  std::string from;  // seconds or a scene name; empty: the start of the show
  std::string to;    // seconds or a scene name; empty: the end of the show
  std::string start;  // --start, which stands for --from
  bool stretch = false;   // fill the size instead of keeping 4:3
  bool no_sound = false;  // a silent soundtrack
  std::string data_dir;
  bool no_clobber = false;  // refuse to replace an existing file
  std::string view;  // a "how it's made" view recorded instead of the plain picture
};

// The show runs one tick per frame at a nominal 70 frames per second.
inline constexpr int kShowFps = 70;

struct RecordPlan {
  Container container = Container::kMp4;
  int width = 1280, height = 960;
  // Where the picture goes in it: the largest 4:3 rectangle that fits,
  // centred (pillarboxed or letterboxed), or all of it with --stretch.
  int picture_x = 0, picture_y = 0, picture_width = 1280, picture_height = 960;
  int fps = kShowFps;
  bool silent = false;
  // Show frames [first_frame, end_frame); end_frame -1: to the end of the show.
  int64_t first_frame = 0;
  int64_t end_frame = -1;
  // A view's pictures, drawn at picture_width x picture_height, instead of
  // the 320x200 frames; empty: the plain show.
  std::string view;
};

// The frames the plan covers, to the show's end when it has no --to.
int64_t expected_frames(const RecordPlan& plan);

// Each returns an empty string when the text is good, or what is wrong with it.
std::string container_for(const std::string& file, Container* container);
std::string parse_size(const std::string& text, int* width, int* height);
std::string check_fps(int fps);
// The whole plan; the error is a usage error (exit 2). --from and --to are
// positions as driver/position_text.h reads them, plain numbers in seconds.
std::string make_record_plan(const RecordOptions& options, RecordPlan* plan);
// The extensions `record` writes, for messages.
const char* record_extensions();
