// Positions in the show as people write them, shared by every way of asking
// for one (--start, frames and record's --from/--to, the web page's ?t= and
// ?frame=): one parser, so the same text names the same frame everywhere.
// Numbers are decimal as written (see driver/decimal_number.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/show_position.h"  // kShowFrames

// What a bare number such as "140" means where it is asked for: a frame
// (frames --from/--to, ?frame=) or seconds (--start, record, ?t=). The
// explicit forms mean the same everywhere.
enum class BareNumber { kFrame, kSeconds };

// The frame a position names, or what is wrong with the text:
//   SCENE     a scene's command-line name (show_chapters): its first frame;
//             as an end (`is_end`), the frame after its last
//   S[.s]s    seconds: 12s, 12.5s
//   M:SS[.s]  minutes and seconds below 60: 1:05, 1:05.5
//   #N        frame N
//   N[.n]     a bare number: a frame (kFrame; a fraction is refused with
//             both explicit forms named) or seconds (kSeconds)
// Seconds become the frame at that time, rounded to the nearest (ties to
// even). A negative number gives -1, a huge one INT64_MAX: the range is
// checked by read_show_span.
std::string read_show_position(std::string_view text, BareNumber bare, bool is_end, int64_t* frame);

// "0 to 134.95 s, frames 0 to 9446": the valid range, for messages. The
// time is the last one written to the hundredth that still names a frame of
// the show, so every time up to it is accepted and every later one refused.
std::string show_range_text();

// The table of forms, as --help prints it (one line per form, indented).
std::string position_forms_text();
// The scenes as --help prints them: the name to write, the name the window
// and the page show, and where the scene starts, one line each.
std::string scene_table_text();

// Frames [first, end) of the show.
struct ShowSpan {
  int64_t first = 0;
  int64_t end = 0;
};
// How the end of a span is written.
enum class SpanEnd {
  kLast,   // --to names the last frame included (frames)
  kAfter,  // --to names where the span stops (record)
};
// One end of a span as written: the option's name for messages ("--from",
// "--start"), its text (empty: the start or the end of the show) and how a
// bare number is read there.
struct PositionArgument {
  std::string_view option;
  std::string_view text;
  BareNumber bare;
};
// The span from `from` to `to`. A --to past the end of the show means the
// end. The error names the option, what was written and the valid range.
std::string read_show_span(const PositionArgument& from, const PositionArgument& to, SpanEnd end,
                           ShowSpan* span);
