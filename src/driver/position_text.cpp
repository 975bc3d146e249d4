/*
 * Turns the positions people type (times, frame numbers, scene names) into frames of the show, and
 * writes the help and error texts that go with them. read_show_position tries each form in turn
 * and does not check the result against the show's length. read_show_span does that for a pair of
 * positions and yields a half-open range of frames. Errors are returned as text, with an empty
 * string for success, and -1 stands for a position before the start.
 */
#include "driver/position_text.h"

#include <cstdio>
#include <string>

#include "driver/decimal_number.h"
#include "driver/show_position.h"
#include "viewer/show_time.h"

namespace {

constexpr int64_t kFramesPerSecond = 70;  // one frame per tick of the 70 Hz clock

std::string scene_list() {
  std::string names;
  for (size_t i = 0; i < show_chapter_count; ++i) names += std::string(i ? ", " : "") + show_chapters[i].scene;
  return names;
}

// The frame of a scene's start, or (is_end) of the frame after its last.
bool scene_frame(std::string_view text, bool is_end, int64_t* frame) {
  for (size_t i = 0; i < show_chapter_count; ++i) {
    if (text != show_chapters[i].scene) continue;
    *frame = is_end ? show_chapters[i].last_frame + 1 : show_chapters[i].first_frame;
    return true;
  }
  return false;
}

// `b` must not be negative, or INT64_MAX - b would itself overflow.
int64_t saturating_add(int64_t a, int64_t b) { return a > INT64_MAX - b ? INT64_MAX : a + b; }

// Seconds, "M:SS[.s]" or "S[.s]", as frames; false when the text is not one.
bool seconds_frame(std::string_view text, int64_t* frame) {
  DecimalNumber minutes, seconds;
  const size_t colon = text.find(':');
  if (colon != std::string_view::npos) {
    if (!read_decimal(text.substr(0, colon), &minutes) || !minutes.is_whole()) return false;
    // The limit of 60 holds only after a colon: "90" alone is a valid 90 seconds, while "1:90" is
    // refused.
    if (!read_decimal(text.substr(colon + 1), &seconds) || seconds.negative || seconds.whole >= 60) return false;
    // Two digits after the colon, as clocks write them.
    if (text.size() < colon + 3 || text[colon + 1] < '0' || text[colon + 2] < '0' || text[colon + 1] > '9' ||
        text[colon + 2] > '9')
      return false;
  } else if (!read_decimal(text, &seconds)) {
    return false;
  }
  // A negative time is well formed, so it succeeds with -1 and read_show_span can report it as
  // before the start, not as unreadable.
  if (minutes.negative || seconds.negative) {
    *frame = -1;
    return true;
  }
  // "1:05" gives 1 * 4200 here and 5 * 70 = 350 from the seconds, 4550 in all. The division tests
  // for overflow before multiplying.
  const int64_t minute_frames =
      minutes.whole > INT64_MAX / (60 * kFramesPerSecond) ? INT64_MAX : minutes.whole * 60 * kFramesPerSecond;
  *frame = saturating_add(minute_frames, scaled_magnitude(seconds, kFramesPerSecond));
  return true;
}

// The frame a time in hundredths of a second names: the nearest, ties to even.
int64_t frame_of_hundredths(int64_t hundredths) {
  // Rounds as scaled_magnitude does, so the range shown agrees with how typed times are read: 5
  // hundredths is 3.5 frames, which goes to 4.
  const int64_t tenfold = hundredths * kFramesPerSecond;  // frames times 100
  int64_t frame = tenfold / 100;
  const int64_t rest = tenfold % 100;
  if (rest > 50 || (rest == 50 && frame % 2 == 1)) ++frame;
  return frame;
}

std::string hundredths_text(int64_t hundredths) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%02lld", static_cast<long long>(hundredths / 100),
                static_cast<long long>(hundredths % 100));
  return text;
}

// "'65.25' is ..." for a text that names no position.
std::string not_a_position(std::string_view text, BareNumber bare) {
  const std::string shown = quoted_for_message(text);
  DecimalNumber number;
  // Whole numbers were accepted before this point when bare numbers are frames, so a number that
  // gets here has a fraction. "65.25" is answered with 65.25s or #65.
  if (read_decimal(text, &number) && bare == BareNumber::kFrame) {
    // A bare fraction where bare numbers are frames: either was meant.
    const std::string whole = std::to_string(number.whole);
    return "'" + shown + "' is not a frame number (a bare number is a frame here); write " + shown +
           "s for a time or #" + (number.negative ? "-" : "") + whole + " for a frame";
  }
  const char* bare_form = bare == BareNumber::kFrame ? "140" : "12.5";
  return "'" + shown + "' is not a position: write a time (12.5s, 1:05), a frame (#140), a bare number (" +
         bare_form + ", " + (bare == BareNumber::kFrame ? "a frame" : "seconds") + " here) or a scene (" +
         scene_list() + ")";
}

}  // namespace

std::string show_range_text() {
  // The search starts at the time half a frame after the last one, rounded down, and steps back if
  // that tie rounds up. Were the last frame 3, it would start at 700 / 140 = 5 hundredths, which
  // rounds to frame 4, and settle on 4 hundredths, which rounds to 3.
  const int64_t last = kShowFrames - 1;
  // The last hundredth that still rounds to a frame of the show.
  int64_t hundredths = (2 * last + 1) * 100 / (2 * kFramesPerSecond);
  while (frame_of_hundredths(hundredths) > last) --hundredths;
  return "0 to " + hundredths_text(hundredths) + " s, frames 0 to " + std::to_string(last);
}

std::string position_forms_text() {
  return "  12.5s, 1:05, 1:05.5  a time: seconds, or minutes:seconds (to the nearest frame)\n"
         "  '#140'               a frame (70 a second, as moonlark frames numbers them); quoted,\n"
         "                       as a shell takes an unquoted # for the start of a comment\n"
         "  warp_scene           a scene's start (as --to: its end); the scenes are listed below\n"
         "  12.5                 a bare number: seconds for --start, record and the page's ?t=;\n"
         "                       a frame for frames --from and --to (a fraction is refused there)\n"
         "  The show runs " + show_range_text() + ".\n";
}

std::string scene_table_text() {
  std::string table;
  for (size_t i = 0; i < show_chapter_count; ++i) {
    char start[32], line[160];
    format_show_time(show_chapters[i].first_frame, start, sizeof start);
    // The widths are minimums, so a longer name shifts its row's later columns. A row over 159
    // bytes would be cut and lose its newline.
    std::snprintf(line, sizeof line, "  %-21s%-18s from %s (#%lld)\n", show_chapters[i].scene, show_chapters[i].title,
                  start, static_cast<long long>(show_chapters[i].first_frame));
    table += line;
  }
  return table;
}

std::string read_show_position(std::string_view text, BareNumber bare, bool is_end, int64_t* frame) {
  // Scene names come first, so a name that ends in 's' is not tried as a time. A failed time falls
  // through to the later forms, while a text starting with '#' gets its own error below.
  if (scene_frame(text, is_end, frame)) return "";
  if (!text.empty() && text.back() == 's' && seconds_frame(text.substr(0, text.size() - 1), frame)) return "";
  if (text.find(':') != std::string_view::npos && seconds_frame(text, frame)) return "";
  DecimalNumber number;
  if (!text.empty() && text[0] == '#') {
    if (read_decimal(text.substr(1), &number) && number.is_whole()) {
      *frame = number.negative ? -1 : number.whole;
      return "";
    }
    return "'" + quoted_for_message(text) + "' is not a frame: write # and a whole number, such as #140";
  }
  if (read_decimal(text, &number)) {
    if (bare == BareNumber::kSeconds) {
      // The result needs no check: read_decimal has just accepted this same text, so it holds no
      // colon and cannot fail there.
      seconds_frame(text, frame);
      return "";
    }
    if (number.is_whole()) {
      *frame = number.negative ? -1 : number.whole;
      return "";
    }
  }
  return not_a_position(text, bare);
}

std::string read_show_span(const PositionArgument& from, const PositionArgument& to, SpanEnd end,
                           ShowSpan* span) {
  const int64_t length = kShowFrames;
  const std::string range = " (the show runs from " + show_range_text() + ")";
  auto named = [](const PositionArgument& a) { return std::string(a.option) + " " + quoted_for_message(a.text); };
  // An argument left empty keeps its default here, so two empty ones give the whole show.
  int64_t first = 0, last_or_end = end == SpanEnd::kLast ? length - 1 : length;
  if (!from.text.empty()) {
    if (std::string error = read_show_position(from.text, from.bare, false, &first); !error.empty())
      return std::string(from.option) + " " + error;
    if (first < 0) return named(from) + " is before the start of the show" + range;
    if (first >= length) return named(from) + " is past the end of the show" + range;
  }
  if (!to.text.empty()) {
    // A scene as the last frame: the one before the next scene.
    if (std::string error = read_show_position(to.text, to.bare, true, &last_or_end); !error.empty())
      return std::string(to.option) + " " + error;
    // read_show_position gave the frame after the scene. For a scene of frames 100 to 199 that is
    // 200; as a last frame it becomes 199, and `stop` below is 200 again. Calling scene_frame
    // again tells a scene name from a typed number, which must not be lowered.
    if (end == SpanEnd::kLast && scene_frame(to.text, true, &last_or_end)) --last_or_end;
    if (last_or_end < 0) return named(to) + " is before the start of the show" + range;
  }
  // The add saturates because a huge typed frame arrives as INT64_MAX.
  int64_t stop = end == SpanEnd::kLast ? saturating_add(last_or_end, 1) : last_or_end;
  // An end past the show is cut to its length, whereas a start past it is refused above.
  if (stop > length) stop = length;
  // Never true when `to` is empty, since `first` is below `length` by now, so the message always
  // has a typed end to name. `span` is written only once this check has passed.
  if (stop <= first)
    return named(to) + " is " + (end == SpanEnd::kLast ? "before " : "not after ") + named(from) + range;
  span->first = first;
  span->end = stop;
  return "";
}
