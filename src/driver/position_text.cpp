/*
 * Turns a written position into a frame number, and a pair of them into a half-open span.
 * read_show_position tries a scene name first, then a time, then a bare number, and words an error
 * if none fits. It does not check numbers against the show's length: negative and huge values come
 * back as -1 and INT64_MAX, and read_show_span then refuses or clamps them. An empty returned
 * string means success.
 */
#include "driver/position_text.h"

#include <cstdio>
#include <string>

#include "driver/decimal_number.h"

namespace {

constexpr int64_t kFramesPerSecond = 70;  // one frame per tick of the 70 Hz clock

std::string scene_list() {
  std::string names;
  for (size_t i = 0; i < show_chapter_count; ++i) names += std::string(i ? ", " : "") + show_chapters[i].scene;
  return names;
}

// The frame of a scene's start, or (is_end) of the frame after its last.
bool scene_frame(std::string_view text, bool is_end, int64_t* frame) {
  // The name must match exactly; without a match *frame keeps its value, so the caller can go on
  // to other readings.
  for (size_t i = 0; i < show_chapter_count; ++i) {
    if (text != show_chapters[i].scene) continue;
    *frame = is_end ? show_chapters[i].last_frame + 1 : show_chapters[i].first_frame;
    return true;
  }
  return false;
}

// `b` must not be negative, or INT64_MAX - b would itself overflow; `a` may be.
int64_t saturating_add(int64_t a, int64_t b) { return a > INT64_MAX - b ? INT64_MAX : a + b; }

// Seconds, "M:SS[.s]" or "S[.s]", as frames; false when the text is not one.
bool seconds_frame(std::string_view text, int64_t* frame) {
  DecimalNumber minutes, seconds;
  const size_t colon = text.find(':');
  if (colon != std::string_view::npos) {
    if (!read_decimal(text.substr(0, colon), &minutes) || !minutes.is_whole()) return false;
    // A second colon also ends here, since read_decimal accepts none.
    if (!read_decimal(text.substr(colon + 1), &seconds) || seconds.negative || seconds.whole >= 60) return false;
    // Two digits after the colon, as clocks write them.
    if (text.size() < colon + 3 || text[colon + 1] < '0' || text[colon + 2] < '0' || text[colon + 1] > '9' ||
        text[colon + 2] > '9')
      return false;
  } else if (!read_decimal(text, &seconds)) {
    return false;
  }
  // One marker serves for any negative time, because the callers only test for a value below 0.
  if (minutes.negative || seconds.negative) {
    *frame = -1;
    return true;
  }
  // Compared by division first so the product cannot overflow. "1:05" gives 1 * 60 * 70 = 4200
  // frames, plus 350 for the seconds, 4550 in all.
  const int64_t minute_frames =
      minutes.whole > INT64_MAX / (60 * kFramesPerSecond) ? INT64_MAX : minutes.whole * 60 * kFramesPerSecond;
  *frame = saturating_add(minute_frames, scaled_magnitude(seconds, kFramesPerSecond));
  return true;
}

std::string seconds_text(int64_t frames) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(frames) / kFramesPerSecond);
  return text;
}

}  // namespace

std::string show_range_text() {
  const int64_t length = kShowFrames;
  return "0 to " + seconds_text(length - 1) + " s, frames 0 to " + std::to_string(length - 1);
}

std::string read_show_position(std::string_view text, BareNumber bare, bool is_end, int64_t* frame) {
  if (scene_frame(text, is_end, frame)) return "";
  const std::string shown = quoted_for_message(text);
  // "12.5s" loses its suffix and becomes frame 875. A failure here is not final: the text falls
  // through to the readings and messages below.
  if (!text.empty() && text.back() == 's' && seconds_frame(text.substr(0, text.size() - 1), frame)) return "";
  if (text.find(':') != std::string_view::npos && seconds_frame(text, frame)) return "";
  DecimalNumber number;
  if (read_decimal(text, &number)) {
    if (bare == BareNumber::kSeconds) {
      // The result needs no check: text that read_decimal accepted holds no colon, so
      // seconds_frame reads it the same way and succeeds.
      seconds_frame(text, frame);
      return "";
    }
    if (number.is_whole()) {
      *frame = number.negative ? -1 : number.whole;
      return "";
    }
    return "'" + shown + "' is not a frame number; for a time in seconds write " + shown + "s";
  }
  const char* kinds = bare == BareNumber::kFrame
                          ? "neither a frame number nor a time (such as 12.5s or 1:05) nor a scene"
                          : "neither a time in seconds (such as 12.5 or 1:05) nor a scene";
  return "'" + shown + "' is " + kinds + " (" + scene_list() + ")";
}

std::string read_show_span(std::string_view from, std::string_view to, BareNumber bare, SpanEnd end,
                           ShowSpan* span) {
  const int64_t length = kShowFrames;
  const std::string range = " (the show runs from " + show_range_text() + ")";
  // The default end is written in the caller's own convention, last frame or frame after, so the
  // conversion to `stop` treats it like a given one.
  int64_t first = 0, last_or_end = end == SpanEnd::kLast ? length - 1 : length;
  if (!from.empty()) {
    if (std::string error = read_show_position(from, bare, false, &first); !error.empty())
      return "--from " + error;
    if (first < 0) return "--from " + quoted_for_message(from) + " is before the start of the show" + range;
    if (first >= length) return "--from " + quoted_for_message(from) + " is past the end of the show" + range;
  }
  if (!to.empty()) {
    // A scene as the last frame: the one before the next scene.
    if (std::string error = read_show_position(to, bare, true, &last_or_end); !error.empty())
      return "--to " + error;
    // Only a scene name needs the step back, as it resolved to the frame after its last; a number
    // or time already names the last frame. A scene ending at frame 99 gives 100, then 99 here,
    // and `stop` is 100 again.
    if (end == SpanEnd::kLast && scene_frame(to, true, &last_or_end)) --last_or_end;
    if (last_or_end < 0) return "--to " + quoted_for_message(to) + " is before the start of the show" + range;
  }
  // Saturating, because a huge --to arrives as INT64_MAX and adding 1 would overflow before the
  // clamp to the show's length.
  int64_t stop = end == SpanEnd::kLast ? saturating_add(last_or_end, 1) : last_or_end;
  if (stop > length) stop = length;
  // Equal positions differ by convention: --from 10 --to 10 is one frame with kLast (stop 11) but
  // empty, and refused, with kAfter (stop 10). An omitted --to cannot fail here, since `first` is
  // already below `length`.
  if (stop <= first)
    return "--to " + quoted_for_message(to) + " is " + (end == SpanEnd::kLast ? "before" : "not after") +
           " --from " + quoted_for_message(from) + range;
  span->first = first;
  span->end = stop;
  return "";
}
