/*
 * Turns the text of the record options into a RecordPlan: the container, the picture size, the
 * frame rate and a range of show frames. The parsers return an error message, or an empty string
 * on success, and make_record_plan runs them in turn, stops at the first error and then checks the
 * range against the show's length. The range excludes its end frame, and an end of -1 means the
 * end of the show.
 */
#include "app/record_options.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "driver/timeline.h"

namespace {

constexpr int kMaxWidth = 7680, kMaxHeight = 4320, kMinSide = 16;

// The digit test refuses the signs and leading blanks that strtol would accept. errno is cleared
// first because strtol sets it on overflow but does not reset it on success. The value may be
// written even when the result is false.
bool parse_int(const std::string& text, long* value) {
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  char* end = nullptr;
  errno = 0;
  *value = std::strtol(text.c_str(), &end, 10);
  return errno == 0 && *end == '\0';
}

// "S", "S.s" or "M:SS[.s]": plain decimal digits only (no signs, exponents,
// hex or infinities).
bool parse_seconds(const std::string& text, double* seconds) {
  std::string rest = text;
  double minutes = 0;
  size_t colon = text.find(':');
  if (colon != std::string::npos) {
    long m;
    if (!parse_int(text.substr(0, colon), &m)) return false;
    minutes = static_cast<double>(m);
    rest = text.substr(colon + 1);
  }
  // A dot needs a digit on both sides, so ".5" and "5." are refused, and so is "1:", which leaves
  // nothing after the colon.
  if (rest.empty() || rest.front() == '.' || rest.back() == '.') return false;
  int dots = 0;
  for (char c : rest) {
    if (c == '.') ++dots;
    else if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  if (dots > 1) return false;
  double s = std::strtod(rest.c_str(), nullptr);
  // Seconds after a colon stay below 60: "1:05" is 65 seconds and "1:75" is refused, while a plain
  // "75" is fine.
  if (colon != std::string::npos && s >= 60) return false;
  *seconds = minutes * 60 + s;
  // A long enough row of digits passes the checks above and still overflows to infinity in strtod.
  return std::isfinite(*seconds);
}

std::string scene_list() {
  std::string names;
  for (size_t i = 0; i < show_scene_count; ++i) names += std::string(i ? ", " : "") + show_scene_names[i];
  return names;
}

}  // namespace

const char* record_extensions() { return ".mp4, .webm, .mkv or .wav"; }

std::string container_for(const std::string& file, Container* container) {
  size_t slash = file.rfind('/');
  // Only the last path component counts, so the dot in "clips.mp4/take" is no extension. A dot
  // that starts the name is none either: ".mp4" alone is refused, while "a.MP4" passes because
  // case is ignored.
  std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
  size_t dot = base.rfind('.');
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
  // Splits at the first x; a second one, as in "1280x960x2", stays in the height and makes
  // parse_int fail.
  size_t x = text.find_first_of("xX");
  long w = 0, h = 0;
  if (x == std::string::npos || !parse_int(text.substr(0, x), &w) || !parse_int(text.substr(x + 1), &h))
    return "size " + text + " is not WIDTHxHEIGHT (for example 1280x960)";
  // Checked while the sides are still long, so the casts to int below cannot overflow.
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

std::string check_fps(int fps) {
  if (fps < 1 || fps > kShowFps)
    return "frame rate " + std::to_string(fps) + " is out of range: the show runs at 70; " +
           "lower rates (such as 60) pick frames by time";
  return "";
}

// Scene names are tried before times. The frame is written only on success.
std::string parse_show_position(const std::string& text, bool is_end, int64_t* frame) {
  ShowStart start;
  if (find_show_start(text.c_str(), &start)) {
    if (!is_end) {
      *frame = start.ticks;
      return "";
    }
    // A scene ends at the tick where the next one begins, so the loop stops before the last scene,
    // which has no successor.
    for (size_t i = 0; i + 1 < show_scene_count; ++i) {
      if (text == show_scene_names[i]) {
        ShowStart next;
        find_show_start(show_scene_names[i + 1], &next);
        *frame = next.ticks;
        return "";
      }
    }
    *frame = -1;  // the last scene ends with the show
    return "";
  }
  // At the show's 70 frames a second, 12.5 becomes frame 875 and 1:05 frame 4550; a time between
  // two frames goes to the nearer one.
  double seconds;
  if (!parse_seconds(text, &seconds))
    return "'" + text + "' is neither a time in seconds (such as 12.5 or 1:05) nor a scene (" +
           scene_list() + ")";
  *frame = std::llround(seconds * kShowFps);
  return "";
}

// After an error the plan may be only partly filled and must not be used.
std::string make_record_plan(const RecordOptions& options, RecordPlan* plan) {
  std::string error = container_for(options.file, &plan->container);
  if (error.empty()) error = parse_size(options.size, &plan->width, &plan->height);
  if (error.empty()) error = check_fps(options.fps);
  plan->fps = options.fps;
  plan->first_frame = 0;
  plan->end_frame = -1;
  if (error.empty() && !options.from.empty()) error = parse_show_position(options.from, false, &plan->first_frame);
  if (error.empty() && !options.to.empty()) error = parse_show_position(options.to, true, &plan->end_frame);
  if (!error.empty()) return error;
  const int64_t length = show_end_tick();
  // An end at or past the show's length becomes -1, so the recording runs until the show itself
  // ends. The order check below then skips it, which is right because the start has by then been
  // found to lie before the end of the show.
  if (plan->end_frame >= length) plan->end_frame = -1;
  if (plan->first_frame >= length)
  {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", static_cast<double>(length) / kShowFps);
    return "--from " + options.from + " is past the end of the show (" + seconds + " s)";
  }
  // Equal positions are refused too, since the range would hold no frame: --from 10 --to 10 gives
  // 700 for both.
  if (plan->end_frame >= 0 && plan->end_frame <= plan->first_frame)
    return "--to " + options.to + " is not after --from " + (options.from.empty() ? "0" : options.from);
  return "";
}
