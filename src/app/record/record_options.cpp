/*
 * Checks the text of a recording's options and turns it into a RecordPlan. make_record_plan runs
 * the checks in order and keeps the first complaint; an empty string means that all is well. On an
 * error the plan may be half filled, so callers must not use it. Once the options pass, it places
 * the picture inside the video, and expected_frames gives the plan's length.
 */
#include "app/record/record_options.h"

#include <algorithm>
#include <string>
#include <strings.h>

#include "app/view_picture.h"
#include "driver/decimal_number.h"
#include "driver/show_position.h"
#include "platform/files.h"

namespace {

// Width and height have separate limits, so an upright 1080x7680 is refused.
constexpr int kMaxWidth = 7680, kMaxHeight = 4320, kMinSide = 16;

// Leaves `value` alone on failure. Signs of minus and fractions are refused.
bool parse_int(const std::string& text, long* value) {
  DecimalNumber number;
  if (text.empty() || text[0] == '-' || !read_decimal(text, &number) || !number.is_whole()) return false;
  *value = static_cast<long>(number.whole);
  return true;
}

// Rounds a size down, so the result still fits: 1333 gives 1332.
int even(int n) { return n - n % 2; }

}  // namespace

const char* record_extensions() { return ".mp4, .webm, .mkv or .wav"; }

std::string container_for(const std::string& file, Container* container) {
  // Only the last part of the path counts, so a dot in a folder's name is not taken for an
  // extension.
  size_t slash = last_separator(file);
  std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
  size_t dot = base.rfind('.');
  // A name that is nothing but ".mp4" counts as having no extension.
  std::string ext = dot == std::string::npos || dot == 0 ? "" : base.substr(dot);
  struct Known { const char* ext; Container container; };
  for (Known k : {Known{".wav", Container::kWav}, Known{".mp4", Container::kMp4},
                  Known{".webm", Container::kWebm}, Known{".mkv", Container::kMkv}}) {
    if (strcasecmp(ext.c_str(), k.ext) == 0) {
      *container = k.container;
      return "";
    }
  }
  return "cannot tell what to write from the name " + file + "; it must end in " + record_extensions();
}

std::string parse_size(const std::string& text, int* width, int* height) {
  size_t x = text.find_first_of("xX");
  long w = 0, h = 0;
  if (x == std::string::npos || !parse_int(text.substr(0, x), &w) || !parse_int(text.substr(x + 1), &h))
    return "size " + text + " is not WIDTHxHEIGHT (for example 1280x960)";
  // The range is checked while the values are still long, so the casts to int below cannot lose
  // anything.
  if (w < kMinSide || h < kMinSide || w > kMaxWidth || h > kMaxHeight)
    return "size " + text + " is out of range (" + std::to_string(kMinSide) + "x" +
           std::to_string(kMinSide) + " to " + std::to_string(kMaxWidth) + "x" +
           std::to_string(kMaxHeight) + ")";
  // The encoders store colour at half resolution (4:2:0).
  if (w % 2 || h % 2) return "size " + text + " must have an even width and height";
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return "";
}

// Pictures are only ever picked from the show's frames, not added: at 60 fps, 70 frames give 60
// pictures.
std::string check_fps(int fps) {
  if (fps < 1 || fps > kShowFps)
    return "frame rate " + std::to_string(fps) + " is out of range: the show runs at 70; " +
           "lower rates (such as 60) pick frames by time";
  return "";
}

std::string make_record_plan(const RecordOptions& options, RecordPlan* plan) {
  std::string error = container_for(options.file, &plan->container);
  if (error.empty()) error = parse_size(options.size, &plan->width, &plan->height);
  if (error.empty()) error = check_fps(options.fps);
  plan->fps = options.fps;
  plan->silent = options.no_sound;
  if (error.empty() && options.no_sound && plan->container == Container::kWav)
    error = "--no-sound would leave nothing to write in the sound file " + options.file;
  if (error.empty() && !options.view.empty()) {
    if (plan->container == Container::kWav)
      error = "--view records a view's pictures, and the sound file " + options.file + " has none";
    else
      error = check_view_name(options.view);
  }
  plan->view = options.view;
  ShowSpan span;
  // When --start is given, --from is ignored.
  const PositionArgument from = options.start.empty()
                                    ? PositionArgument{"--from", options.from, BareNumber::kSeconds}
                                    : PositionArgument{"--start", options.start, BareNumber::kSeconds};
  if (error.empty())
    error = read_show_span(from, {"--to", options.to, BareNumber::kSeconds}, SpanEnd::kAfter, &span);
  if (!error.empty()) return error;
  plan->first_frame = span.first;
  // With -1 the show runs to its own end instead of being stopped at a frame number.
  plan->end_frame = span.end == kShowFrames ? -1 : span.end;
  // 320x200 shown at 4:3: the largest such rectangle, on even pixels for 4:2:0 colour.
  plan->picture_width = plan->width;
  plan->picture_height = plan->height;
  if (!options.stretch) {
    // At 1920x1080 the width becomes 1440 and the height stays 1080; at 1000x1000 the width stays
    // 1000 and the height becomes 750.
    plan->picture_width = std::min(plan->width, even(plan->height * 4 / 3));
    plan->picture_height = std::min(plan->height, even(plan->width * 3 / 4));
  }
  // Half the spare space goes before the picture, rounded to even. At 1000x1000, 250 spare rows
  // give 125, so 124 go above and 126 below.
  plan->picture_x = even((plan->width - plan->picture_width) / 2);
  plan->picture_y = even((plan->height - plan->picture_height) / 2);
  return "";
}

int64_t expected_frames(const RecordPlan& plan) {
  return (plan.end_frame >= 0 ? plan.end_frame : kShowFrames) - plan.first_frame;
}
