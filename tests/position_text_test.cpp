// Numbers and positions as people write them: decimal whatever they start
// with, never wrapping round when huge, and every way of naming a place in
// the show (frame, seconds, m:ss, scene) landing on the same frames.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "driver/decimal_number.h"
#include "driver/position_text.h"
#include "viewer/show_time.h"
#include "driver/timeline.h"

namespace {

// Each text goes through read_decimal, and its verdict is compared before the parsed parts. The
// magnitude and the sign come back separately, so "-1" gives whole 1 with negative set, while "-0"
// gives plain zero with no sign.
TEST(DecimalNumber, ReadsDecimalAsWrittenAndRefusesEverythingElse) {
  // The defaults let a refused text be listed with two fields; its remaining fields are not
  // compared.
  struct Case { const char* text; bool ok; int64_t whole = 0; bool negative = false; bool is_whole = false; };
  // The whole part saturates at 19 digits: 999999999999999999 is kept exactly, while
  // 1000000000000000000 already reads as INT64_MAX although an int64_t could hold it. "12.5" keeps
  // whole 12 and only loses is_whole, so a caller that needs an integer has to check that flag.
  const Case cases[] = {
      {"0", true, 0, false, true},           {"000100", true, 100, false, true},
      {"010", true, 10, false, true},         {"060", true, 60, false, true},
      {"08", true, 8, false, true},           {"-1", true, 1, true, true},
      {"-0", true, 0, false, true},           {"12.5", true, 12, false, false},
      {"12.50", true, 12, false, false},      {"0.07", true, 0, false, false},
      {"9223372036854775807", true, INT64_MAX, false, true},
      {"1000000000000000000", true, INT64_MAX, false, true},
      {"999999999999999999", true, 999999999999999999, false, true},
      {"99999999999999999999999999999999999999", true, INT64_MAX, false, true},
      // An exponent is not a number as people write it on a command line.
      {"1e3", false}, {"1E+2", false}, {"15e-1", false}, {"1.5e1", false}, {"0.07e2", false},
      {"1e300", false}, {"1e99999999999999999999", false}, {"1e-99999999999999999999", false},
      {"", false},   {"-", false},     {"+5", false},  {"0x10", false}, {"0X10", false}, {" 5", false},
      {"5 ", false}, {"1.", false},    {".5", false},  {"1e", false},   {"1e+", false},  {"inf", false},
      {"nan", false}, {"1,5", false},  {"--1", false}, {"1_000", false}, {"٣", false},  {"5\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DecimalNumber n;
    // ASSERT rather than EXPECT, because after a wrong verdict the fields of n say nothing useful.
    ASSERT_EQ(read_decimal(c.text, &n), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(n.whole, c.whole);
    EXPECT_EQ(n.negative, c.negative);
    EXPECT_EQ(n.is_whole(), c.is_whole);
  }
}

// The product is rounded to the nearest integer, and an exact half goes to the even one: 0.05 x 70
// = 3.5 gives 4, but 0.15 x 70 = 10.5 gives 10.
TEST(DecimalNumber, ScalesExactlyRoundingTiesToEvenAndSaturates) {
  struct Case { const char* text; int64_t scale; int64_t expected; };
  // 0.0071428 x 70 is 0.499996 and gives 0, while 0.0071429 x 70 is 0.500003 and gives 1. The
  // entry ending in a row of nines must stay under the tie: rounding its text up to 0.05 first
  // would give 4 instead of 3. 131762457669544 x 70000 is 9223372036868080000, just above
  // INT64_MAX, so the product has to clamp instead of wrapping.
  const Case cases[] = {
      {"12.5", 70, 875},       {"0.05", 70, 4},  // 3.5: the even neighbour
      {"0.15", 70, 10},        // 10.5 -> 10
      {"0.050000000000000000001", 70, 4},  // just past the tie, beyond the kept digits
      {"0.049999999999999999999", 70, 3},
      {"134.957142857142857", 70, 9447}, {"0.0071428", 70, 0}, {"0.0071429", 70, 1},
      {"1000000000000000000", 70, INT64_MAX}, {"131762457669544", 70000, INT64_MAX},
      {"1000000000000000000000000000000", 70, INT64_MAX}, {"0.00002", 70, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DecimalNumber n;
    ASSERT_TRUE(read_decimal(c.text, &n));
    EXPECT_EQ(scaled_magnitude(n, c.scale), c.expected);
  }
}

// parse_whole_number returns its error as text, empty on success, and writes the value only when
// it accepts. Both limits are included: 1 and 16 pass, 0 and 17 do not.
TEST(DecimalNumber, WholeNumbersInRangeOrAMessageNamingTheOption) {
  struct Case { const char* text; int64_t expected; };  // -999: refused
  const Case cases[] = {
      {"3", 3}, {"010", 10}, {"016", 16}, {"1", 1}, {"1e1", -999}, {"0", -999}, {"17", -999}, {"-1", -999},
      {"0x10", -999}, {"2.5", -999}, {"", -999}, {"99999999999999999999", -999}, {"1e300", -999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The start value lies outside 1 to 16, so finding it unchanged after the call shows that a
    // refusal left the caller's variable alone.
    int64_t value = -999;
    std::string error = parse_whole_number("--scale", c.text, 1, 16, &value);
    EXPECT_EQ(value, c.expected);
    if (c.expected == -999)
      EXPECT_EQ(error, "--scale must be a whole number from 1 to 16, not " + std::string(c.text));
    else
      EXPECT_EQ(error, "");
  }
  int64_t v;
  // A long argument is quoted only up to its first 40 characters, followed by dots, so the message
  // stays short whatever was typed.
  EXPECT_EQ(parse_whole_number("x", std::string(100, '7'), 0, 1, &v),
            "x must be a whole number from 0 to 1, not " + std::string(40, '7') + "...");
  // The newline is shown as a question mark, which keeps the message on one line.
  EXPECT_EQ(parse_whole_number("x", "a\nb", 0, 1, &v), "x must be a whole number from 0 to 1, not a?b");
}

// read_show_position turns any spelling into a frame at 70 frames a second. It does not check the
// result against the show: positions before the start come back as -1 and huge ones as INT64_MAX,
// both without an error. read_show_span does the range check.
TEST(ShowPosition, FramesSecondsClockTimesAndScenesNameTheirFrames) {
  ShowStart warp, end_card;
  // The scene starts are looked up rather than written as numbers, so the table follows the
  // timeline if a scene moves.
  ASSERT_TRUE(find_show_start("warp_scene", &warp));
  ASSERT_TRUE(find_show_start("end_card", &end_card));
  const int64_t length = kShowFrames;
  // The literal frames near the end of the table depend on this length, so a change to the show
  // fails here first.
  EXPECT_EQ(length, 9447);
  // is_end matters for scene names: as an end, a scene stands for the frame where the next one
  // starts, or for the show's length if it is the last. A frame of -999 marks a text that must be
  // refused.
  struct Case { const char* text; BareNumber bare; bool is_end; int64_t frame; };
  // 1:05.5 is 65.5 s, and 65.5 x 70 = 4585. 1:59.99 is 119.99 s or 8399.3 frames, which rounds to
  // 8399. Negative positions collapse to -1 whatever their size, so -3 seconds is not -210. The
  // seconds after a colon need two digits, so 1:5 is refused.
  const Case cases[] = {
      {"140", BareNumber::kFrame, false, 140},      {"000100", BareNumber::kFrame, false, 100},
      {"0x10", BareNumber::kFrame, false, -999},    {"12.5", BareNumber::kFrame, false, -999},
      {"12.5s", BareNumber::kFrame, false, 875},    {"12s", BareNumber::kFrame, false, 840},
      {"1:05", BareNumber::kFrame, false, 4550},    {"1:05.5", BareNumber::kFrame, false, 4585},
      {"12", BareNumber::kSeconds, false, 840},     {"12.5", BareNumber::kSeconds, false, 875},
      {"012", BareNumber::kSeconds, false, 840},    {"12.5s", BareNumber::kSeconds, false, 875},
      {"0:00", BareNumber::kSeconds, false, 0},     {"2:14", BareNumber::kSeconds, false, 9380},
      // A seconds field of 60 or more is no clock time; 59.99 is the last.
      {"1:60", BareNumber::kSeconds, false, -999},  {"0:60", BareNumber::kFrame, false, -999},
      {"1:60.0", BareNumber::kSeconds, false, -999}, {"1:59.99", BareNumber::kSeconds, false, 8399},
      {"1:75", BareNumber::kSeconds, false, -999},  {"1:5", BareNumber::kSeconds, false, -999},
      {"1:-5", BareNumber::kSeconds, false, -999},  {":05", BareNumber::kSeconds, false, -999},
      {"-1", BareNumber::kFrame, false, -1},        {"-3", BareNumber::kSeconds, false, -1},
      {"-1:05", BareNumber::kSeconds, false, -1},   {"-2s", BareNumber::kFrame, false, -1},
      {"1000000000000000000", BareNumber::kFrame, false, INT64_MAX},
      {"1000000000000000000", BareNumber::kSeconds, false, INT64_MAX},
      {"9223372036854775807", BareNumber::kFrame, false, INT64_MAX},
      {"1e300", BareNumber::kSeconds, false, -999},  {"1e3", BareNumber::kSeconds, false, -999},
      {"1e3", BareNumber::kFrame, false, -999},       {"1E2s", BareNumber::kFrame, false, -999},
      // #N is a frame wherever a bare number means seconds.
      {"#140", BareNumber::kSeconds, false, 140},     {"#140", BareNumber::kFrame, false, 140},
      {"#0", BareNumber::kSeconds, false, 0},         {"#000100", BareNumber::kSeconds, false, 100},
      {"#-1", BareNumber::kSeconds, false, -1},       {"#12.5", BareNumber::kSeconds, false, -999},
      {"#", BareNumber::kFrame, false, -999},         {"# 5", BareNumber::kFrame, false, -999},
      {"##5", BareNumber::kFrame, false, -999},       {"#5s", BareNumber::kFrame, false, -999},
      {"#0x10", BareNumber::kFrame, false, -999},     {"#warp_scene", BareNumber::kFrame, false, -999},
      // The last time the range names, 134.95 s, is 9446.5 frames: the even
      // neighbour, the last frame; a thousandth more is past it.
      {"134.95", BareNumber::kSeconds, false, 9446},  {"2:14.95", BareNumber::kSeconds, false, 9446},
      {"134.951", BareNumber::kSeconds, false, 9447}, {"134.95s", BareNumber::kFrame, false, 9446},
      {"99999999999999999:00", BareNumber::kSeconds, false, INT64_MAX},
      {"warp_scene", BareNumber::kFrame, false, warp.ticks},
      {"blob_curve_scene", BareNumber::kSeconds, true, warp.ticks},
      {"end_card", BareNumber::kFrame, false, end_card.ticks},
      {"end_card", BareNumber::kSeconds, true, length},
      {"title_cards", BareNumber::kSeconds, false, 0},
      {"Warp_scene", BareNumber::kFrame, false, -999}, {"", BareNumber::kFrame, false, -999},
      {"s", BareNumber::kFrame, false, -999},        {"12ss", BareNumber::kFrame, false, -999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Accepted negatives give -1, so -999 can only mean that nothing was written.
    int64_t frame = -999;
    std::string error = read_show_position(c.text, c.bare, c.is_end, &frame);
    EXPECT_EQ(frame, c.frame) << error;
    // An error text and an untouched frame must go together; callers can rely on either one.
    EXPECT_EQ(error.empty(), c.frame != -999) << error;
  }
  int64_t frame;
  // A bare fraction where bare numbers are frames: both explicit forms.
  EXPECT_EQ(read_show_position("12.5", BareNumber::kFrame, false, &frame),
            "'12.5' is not a frame number (a bare number is a frame here); write 12.5s for a time or #12 "
            "for a frame");
  // says is a fragment looked for anywhere in the message, so the wording around it can change
  // without breaking the test.
  struct Message { const char* text; BareNumber bare; const char* says; };
  const Message messages[] = {
      {"soon", BareNumber::kSeconds, "swirl_scene"},
      {"soon", BareNumber::kSeconds, "a bare number (12.5, seconds here)"},
      {"soon", BareNumber::kFrame, "a bare number (140, a frame here)"},
      {"1e3", BareNumber::kSeconds, "'1e3' is not a position: write a time (12.5s, 1:05), a frame (#140)"},
      {"#12.5", BareNumber::kSeconds, "'#12.5' is not a frame: write # and a whole number, such as #140"},
  };
  for (const Message& m : messages) {
    SCOPED_TRACE(m.text);
    EXPECT_NE(read_show_position(m.text, m.bare, false, &frame).find(m.says), std::string::npos)
        << read_show_position(m.text, m.bare, false, &frame);
  }
}

// A span is half open: first is included and end is one past the last frame. The start has to lie
// inside the show, while an end beyond it is cut to the show's length.
TEST(ShowPosition, SpansAreCheckedAgainstTheShowWithTheValidRangeInTheMessage) {
  const std::string range = "(the show runs from 0 to 134.95 s, frames 0 to 9446)";
  // Ties the literal above to the function's own text, so the later search for it in error
  // messages checks the current range.
  ASSERT_EQ(show_range_text(), "0 to 134.95 s, frames 0 to 9446");
  ShowStart warp, blob;
  find_show_start("warp_scene", &warp);
  find_show_start("blob_curve_scene", &blob);
  // error holds the beginning of the expected message, and an empty one marks a span that must be
  // accepted. first and stop are compared only in that case.
  struct Case { const char* from; const char* to; BareNumber bare; SpanEnd end; int64_t first, stop; const char* error; };
  // With kLast the end names the last frame included, so 140 to 142 gives 143; with kAfter it is
  // already the stop, so 1 to 2 seconds gives 70 to 140. Hence 5 to 5 is one frame under kLast,
  // but 10 to 10 is empty under kAfter and refused. A scene as the end stops at the next scene's
  // start in both modes. An empty text means the show's own start or end.
  const Case cases[] = {
      {"", "", BareNumber::kFrame, SpanEnd::kLast, 0, 9447, ""},
      {"140", "142", BareNumber::kFrame, SpanEnd::kLast, 140, 143, ""},
      {"000100", "000128", BareNumber::kFrame, SpanEnd::kLast, 100, 129, ""},
      {"5", "5", BareNumber::kFrame, SpanEnd::kLast, 5, 6, ""},
      {"9446", "", BareNumber::kFrame, SpanEnd::kLast, 9446, 9447, ""},
      {"", "100000", BareNumber::kFrame, SpanEnd::kLast, 0, 9447, ""},
      {"", "9223372036854775807", BareNumber::kFrame, SpanEnd::kLast, 0, 9447, ""},
      {"blob_curve_scene", "blob_curve_scene", BareNumber::kFrame, SpanEnd::kLast, blob.ticks, warp.ticks, ""},
      {"blob_curve_scene", "blob_curve_scene", BareNumber::kSeconds, SpanEnd::kAfter, blob.ticks, warp.ticks, ""},
      {"1s", "2s", BareNumber::kFrame, SpanEnd::kLast, 70, 141, ""},
      {"1", "2", BareNumber::kSeconds, SpanEnd::kAfter, 70, 140, ""},
      {"", "1000", BareNumber::kSeconds, SpanEnd::kAfter, 0, 9447, ""},
      {"134.95", "", BareNumber::kSeconds, SpanEnd::kAfter, 9446, 9447, ""},
      {"#140", "#141", BareNumber::kSeconds, SpanEnd::kAfter, 140, 141, ""},
      {"2s", "#141", BareNumber::kFrame, SpanEnd::kLast, 140, 142, ""},
      {"134.96", "", BareNumber::kSeconds, SpanEnd::kAfter, 0, 0, "--from 134.96 is past the end of the show "},
      {"-1", "", BareNumber::kFrame, SpanEnd::kLast, 0, 0, "--from -1 is before the start of the show "},
      {"", "-1", BareNumber::kFrame, SpanEnd::kLast, 0, 0, "--to -1 is before the start of the show "},
      {"9447", "", BareNumber::kFrame, SpanEnd::kLast, 0, 0, "--from 9447 is past the end of the show "},
      {"1e300", "", BareNumber::kSeconds, SpanEnd::kAfter, 0, 0, "--from '1e300' is not a position"},
      {"1000000000000000000", "", BareNumber::kSeconds, SpanEnd::kAfter, 0, 0,
       "--from 1000000000000000000 is past the end of the show "},
      {"9223372036854775807", "", BareNumber::kFrame, SpanEnd::kLast, 0, 0,
       "--from 9223372036854775807 is past the end of the show "},
      {"200", "", BareNumber::kSeconds, SpanEnd::kAfter, 0, 0, "--from 200 is past the end of the show "},
      {"20", "10", BareNumber::kFrame, SpanEnd::kLast, 0, 0, "--to 10 is before --from 20 "},
      {"10", "10", BareNumber::kSeconds, SpanEnd::kAfter, 0, 0, "--to 10 is not after --from 10 "},
      {"swirl_scene", "warp_scene", BareNumber::kSeconds, SpanEnd::kAfter, 0, 0,
       "--to warp_scene is not after --from swirl_scene "},
      {"abc", "", BareNumber::kFrame, SpanEnd::kLast, 0, 0, "--from 'abc' is not a position"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " .. " + c.to);
    // No accepted span has negative bounds, so -7 reveals whether the call wrote anything.
    ShowSpan span{-7, -7};
    std::string error = read_show_span({"--from", c.from, c.bare}, {"--to", c.to, c.bare}, c.end, &span);
    if (*c.error == '\0') {
      EXPECT_EQ(error, "");
      EXPECT_EQ(span.first, c.first);
      EXPECT_EQ(span.end, c.stop);
    } else {
      // rfind with position 0 can match only at the beginning, which makes this a prefix test.
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
      // Texts that cannot be read at all are exempt; the other errors must tell the user the valid
      // range.
      if (error.find("not a position") == std::string::npos) {
        EXPECT_NE(error.find(range), std::string::npos) << error;
      }
      EXPECT_EQ(span.first, -7) << "nothing set on an error";
    }
  }
}

TEST(ShowPosition, StartIsATimeWhateverABareFromMeansInItsCommand) {
  // frames reads a bare --from and --to as frames, --start as seconds: the
  // same "12" is 12 s as a start and frame 12 as an end, so the span is empty.
  struct Case { PositionArgument from, to; SpanEnd end; int64_t first, stop; const char* error; };
  // Each argument carries its own option name and its own meaning for a bare number. Start 12 is
  // 12 x 70 = frame 840, and an end of 13s is frame 910, included under kLast, so the stop is 911.
  // The messages use the names passed in, here --start instead of --from.
  const Case cases[] = {
      {{"--start", "12", BareNumber::kSeconds}, {"--to", "900", BareNumber::kFrame}, SpanEnd::kLast, 840, 901, ""},
      {{"--start", "12", BareNumber::kSeconds}, {"--to", "12", BareNumber::kFrame}, SpanEnd::kLast, 0, 0,
       "--to 12 is before --start 12 "},
      {{"--start", "12", BareNumber::kSeconds}, {"--to", "13s", BareNumber::kFrame}, SpanEnd::kLast, 840, 911, ""},
      {{"--start", "200", BareNumber::kSeconds}, {"--to", "", BareNumber::kFrame}, SpanEnd::kLast, 0, 0,
       "--start 200 is past the end of the show "},
      {{"--start", "x", BareNumber::kSeconds}, {"--to", "", BareNumber::kFrame}, SpanEnd::kLast, 0, 0,
       "--start 'x' is not a position"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from.text) + " .. " + std::string(c.to.text));
    ShowSpan span{-7, -7};
    std::string error = read_show_span(c.from, c.to, c.end, &span);
    if (*c.error == '\0') {
      EXPECT_EQ(error, "");
      EXPECT_EQ(span.first, c.first);
      EXPECT_EQ(span.end, c.stop);
    } else {
      // The beginning of the message is enough here: it holds the option names and the texts as
      // typed.
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
  }
}

// The range every message gives is the one the reader keeps to: the last
// hundredth it names is accepted, the next one refused.
TEST(ShowPosition, TheRangeTextNamesTheLastTimeAccepted) {
  const std::string range = show_range_text();
  // Skips the five characters of "0 to " and stops before " s,", which leaves "134.95". A change
  // to the range text's layout has to be matched here.
  const std::string last = range.substr(5, range.find(" s,") - 5);
  int64_t frame = -1;
  ASSERT_EQ(read_show_position(last, BareNumber::kSeconds, false, &frame), "");
  EXPECT_EQ(frame, kShowFrames - 1) << last;
  // One hundredth more.
  const size_t point = last.find('.');
  // Counts in whole hundredths to avoid floating-point error: 134 x 100 + 95 + 1 = 13496. This
  // relies on the text having exactly two digits after the point.
  const int64_t hundredths = std::stoll(last.substr(0, point)) * 100 + std::stoll(last.substr(point + 1)) + 1;
  // The zero keeps two decimals: 13505 must become 135.05, not 135.5.
  const std::string next = std::to_string(hundredths / 100) + "." + (hundredths % 100 < 10 ? "0" : "") +
                           std::to_string(hundredths % 100);
  // The reader still accepts this time. 134.96 x 70 = 9447.2 gives 9447, the first frame past the
  // end, which read_show_span then refuses as a start.
  ASSERT_EQ(read_show_position(next, BareNumber::kSeconds, false, &frame), "");
  EXPECT_EQ(frame, kShowFrames) << next;
}

}  // namespace

// The time the window's overlay and the web page show for a frame is one
// people can type back (--start, ?t=): it must name that same frame, for
// every frame of the show.
TEST(ShowPosition, EveryShownTimeReadsBackAsItsFrame) {
  char text[32];
  format_show_time(0, text, sizeof text);
  EXPECT_STREQ(text, "0:00.00");
  format_show_time(4550, text, sizeof text);
  EXPECT_STREQ(text, "1:05.00");
  for (int64_t frame = 0; frame < kShowFrames; ++frame) {
    format_show_time(frame, text, sizeof text);
    // Starts at -2 because the reader itself gives -1 for positions before the show.
    int64_t read = -2;
    // ASSERT stops at the first bad frame, as a formatting mistake would otherwise be reported for
    // thousands of them.
    ASSERT_EQ(read_show_position(text, BareNumber::kSeconds, false, &read), "") << text;
    ASSERT_EQ(read, frame) << text;
  }
}
