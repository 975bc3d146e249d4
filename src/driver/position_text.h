// Positions in the show as people write them, shared by every way of asking
// for one (frames and record's --from/--to, the window's start, the web
// page's address): a frame number (as driver/show_position.h numbers them),
// a time or a scene name. Numbers are decimal as written (see
// driver/decimal_number.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/show_position.h"  // kShowFrames

// What a plain number such as "140" means where it is asked for.
enum class BareNumber { kFrame, kSeconds };

// The frame a position names, or what is wrong with the text:
//   SCENE     a scene (show_scene_names): its first frame; as an end
//             (`is_end`), the frame after its last
//   M:SS[.s]  minutes and seconds below 60
//   S[.s]s    seconds
//   N         a frame number (kFrame) or seconds (kSeconds, which also takes
//             S.s without the "s")
// Seconds become the frame at that time, rounded to the nearest (ties to
// even). A negative number gives -1, a huge one INT64_MAX: the range is
// checked by read_show_span.
std::string read_show_position(std::string_view text, BareNumber bare, bool is_end, int64_t* frame);

// "0 to 134.96 s, frames 0 to 9446": the valid range, for messages.
std::string show_range_text();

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
// `--from` and `--to` as a span; either may be empty (the start, the end).
// A --to past the end of the show means the end. The error names the option,
// what was written and the valid range.
std::string read_show_span(std::string_view from, std::string_view to, BareNumber bare, SpanEnd end,
                           ShowSpan* span);
