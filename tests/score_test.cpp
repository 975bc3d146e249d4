// The composer's score reader, arranger and XM writer, on small scores.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <xmp.h>

#include "arrange.h"
#include "render.h"
#include "score.h"
#include "xm_timing.h"

namespace {

using xmc::parse_score;

const std::string kHeader =
    "title test\n"
    "instrument kick kick volume=50\n"
    "instrument lead lead volume=40\n"
    "channel a default=kick\n"
    "channel b default=lead\n";

// Parsing and arranging share one try, so a case need not say which stage finds its fault. A score
// that raises no error gives the empty string, which contains none of the expected texts, so the
// case fails.
std::string error_of(const std::string& text) {
  try {
    xmc::arrange(parse_score(text));
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

TEST(NoteNames, MapToTrackerNotes) {
  struct Case { const char* text; int note; };
  // The number is octave * 12 + semitone + 1: G#4 is 48 + 8 + 1 = 57, and B-7 is 84 + 11 + 1 = 96,
  // the highest note.
  const Case cases[] = {{"C-0", 1}, {"C-4", 49}, {"A-4", 58}, {"G#4", 57}, {"B-7", 96}, {"A-1", 22}};
  for (const Case& c : cases) EXPECT_EQ(xmc::parse_note_name(c.text), c.note) << c.text;
  // C-8 would come to 97, the number a pattern cell uses for key-off. The others break the fixed
  // form: a capital A to G, then '-' or '#', then the octave digit.
  for (const char* bad : {"H-4", "C-8", "C4", "c-4", "C#", "Cb4"})
    EXPECT_FALSE(xmc::parse_note_name(bad).has_value()) << bad;
}

TEST(ScoreErrors, NameTheLineAndTheFault) {
  struct Case { std::string body, expected; };
  // A valid ending for the cases whose fault lies in the part, so that nothing else in the score
  // can raise the error.
  const std::string bar = "section s bpm 125\nbar p\n";
  // For the range case, C-7 is 85 and p+24 takes it to 109, past the top note 96. For the fitting
  // case, ten end ticks leave about 0.14 s for a bar of 16 rows.
  const Case cases[] = {
      {"part p\na C-4 . .\n" + bar, "line 7: part 'p' channel a has 3 rows"},
      {"part p\na C-4 . . . . . . . . . . . . . . Q\n" + bar, "line 7: 'Q' is not a note"},
      {"part p\na C-4/65 . . . . . . . . . . . . . . .\n" + bar, "volume 65 is outside 0..64"},
      {"part p\na C-4!4G0 . . . . . . . . . . . . . . .\n" + bar, "effect '4G0'"},
      {"part p\na = . . . . . . . . . . . . . . .\n" + bar, "'=' with no effect"},
      {"part p\nb C-4@none . . . . . . . . . . . . . . .\n" + bar, "note without a known instrument ('none')"},
      {"part p\na C-4 . . . . . . . . . . . . . . .\nsection s bpm 125\nbar p q\n", "no part named q"},
      {"part p\na C-4 . . . . . . . . . . . . . . .\npart q\na . . . . . . . . . . . . . . . .\n"
       "section s bpm 125\nbar p q\n", "both fill channel a"},
      {"part p\nb C-7 . . . . . . . . . . . . . . .\nsection s bpm 125\nbar p+24\n", "out of range"},
      {"section s until 10\nbar\n", "section s cannot be fitted to its end tick"},
      {"a C-4 . . . . . . . . . . . . . . .\n", "channel line outside a part"},
      {"instrument x nosuchrecipe\n", "no instrument recipe named 'nosuchrecipe'"},
  };
  for (const Case& c : cases) {
    std::string error = error_of(kHeader + c.body);
    // Matches a piece of the message, since several cases leave out the line number or the wording
    // around the fault.
    EXPECT_NE(error.find(c.expected), std::string::npos) << "got: " << error << "\nfor:\n" << c.body;
  }
}

TEST(Arrangement, LayersTransposesScalesAndEchoes) {
  // The header's channels come first, so e is column 2 and f is column 3. No part fills f; it is
  // there as the last channel, where the global volume goes.
  const std::string text = kHeader +
      "channel e echo=b delay=3 level=50 pan=200\n"
      "channel f\n"
      "alias k = C-4@kick\n"
      "part drums\na k . . . | k/20 . . . | . . . . | . . . .\n"
      "part tune\nb A-4!037 = . . | ^ . . . | . . . . | . . . .\n"
      "section s bpm 125\nbar drums tune+3%50\n";
  xmc::Arrangement a = xmc::arrange(parse_score(text));
  const xmc::XmPattern& p = a.module.patterns.at(a.module.orders.at(0));
  // Cells lie row after row: with four channels, cell(2, 3) is index 3 * 4 + 2 = 14.
  auto cell = [&](int ch, int row) { return p.cells.at(row * a.module.channels + ch); };
  EXPECT_EQ(cell(0, 0).note, 49);
  EXPECT_EQ(cell(0, 0).instrument, 1);
  // The volume column holds 0x10 plus the volume, so the 20 of k/20 is stored as 0x24.
  EXPECT_EQ(cell(0, 4).volume, 0x10 + 20);
  // A-4 + 3 = C-5, at half the lead's default volume 40.
  EXPECT_EQ(cell(1, 0).note, 61);
  EXPECT_EQ(cell(1, 0).volume, 0x10 + 20);
  EXPECT_EQ(cell(1, 0).effect, 0);
  EXPECT_EQ(cell(1, 0).param, 0x37);
  EXPECT_EQ(cell(1, 1).param, 0x37);  // '=' repeats the arpeggio without a note
  EXPECT_EQ(cell(1, 1).note, 0);
  // The '^' in the score becomes note 97, key-off.
  EXPECT_EQ(cell(1, 4).note, 97);
  // The echo: same note three rows on, half as loud, panned by 8xx.
  EXPECT_EQ(cell(2, 3).note, 61);
  // The echo takes its level from the volume already scaled in the bar: 40 at 50% is 20, and
  // level=50 makes that 10.
  EXPECT_EQ(cell(2, 3).volume, 0x10 + 10);
  EXPECT_EQ(cell(2, 3).effect, 0x08);
  EXPECT_EQ(cell(2, 3).param, 200);
  // Key-offs are echoed too: the one on row 4 comes back on row 4 + 3 = 7, or the echoed note
  // would ring on.
  EXPECT_EQ(cell(2, 7).note, 97);
  // Global volume goes into the last channel's effect column on the first row.
  EXPECT_EQ(cell(3, 0).effect, 0x10);
}

TEST(Arrangement, FitsSectionsToTheirEndTicks) {
  // Two sections of 3 and 5 bars that must end on arbitrary ticks.
  const std::string text = kHeader +
      "part p\na C-4 . . . | . . . . | . . . . | . . . .\n"
      "section one until 400\nbar p *3\nsection two until 1111\nbar p *5\n"
      "section tail bpm 125\nbar p\n";
  xmc::Arrangement a = xmc::arrange(parse_score(text));
  std::vector<uint8_t> xm = xmc::write_xm(a.module);
  xmc::SongTiming timing = xmc::song_timing(xm, 44100);
  // Seconds per end tick: a 1193182 Hz timer divided by 17045, about 14.29 ms. Tick 400 is then
  // 5.714 s and tick 1111 is 15.871 s.
  const double tick = 17045.0 / 1193182.0;
  // Each bar is one order, so order 3 starts where section one ends and order 8 where section two
  // ends. The tail section exists to give that second end an order to measure.
  EXPECT_NEAR(timing.order_start.at(3), 400 * tick, 0.01);
  EXPECT_NEAR(timing.order_start.at(8), 1111 * tick, 0.01);
  // And libxmp plays it so; its position report runs up to a tick and a
  // buffer ahead of the sound.
  xmc::Rendering r = xmc::render_with_libxmp(xm);
  EXPECT_NEAR(r.order_start.at(3), 400 * tick, 0.025);
  EXPECT_NEAR(r.order_start.at(8), 1111 * tick, 0.025);
}

TEST(Arrangement, ExtraTicksFallBetweenTheSteadyChannelsHits) {
  // The kick strikes on every row but rows 5 and 9 of each bar, so the ticks
  // that fit each section to its end tick can only go on those rows.
  const std::string text =
      "title test\ninstrument kick kick\ninstrument lead lead\n"
      "channel a default=kick steady=yes\nchannel b default=lead\n"
      "part p\na C-4 C-4 C-4 C-4 | C-4 . C-4 C-4 | C-4 . C-4 C-4 | C-4 C-4 C-4 C-4\n"
      "section one until 400\nbar p *3\nsection two until 1111\nbar p *5\n"
      "section tail bpm 125\nbar p\n";
  xmc::Arrangement a = xmc::arrange(parse_score(text));
  // Both sections must really need extra ticks; with none, the row checks below would pass without
  // testing where they go.
  ASSERT_NE(a.sections[0].extra_ticks, 0);
  ASSERT_NE(a.sections[1].extra_ticks, 0);
  std::vector<uint8_t> xm = xmc::write_xm(a.module);
  xmc::SongTiming timing = xmc::song_timing(xm, 44100);
  int altered = 0;
  for (const xmc::PlayedRow& row : timing.rows) {
    // A nonzero note in column 0 is a kick, and its row must keep the normal six ticks.
    if (row.notes.at(0) != 0) {
      EXPECT_EQ(row.ticks, 6) << "order " << row.order << " row " << row.row;
    }
    altered += row.ticks != 6;
  }
  // Rows can be lengthened or shortened, hence the absolute values. Equal counts mean that each
  // extra tick has a row to itself and that the tail section has no altered row.
  EXPECT_EQ(altered, std::abs(a.sections[0].extra_ticks) + std::abs(a.sections[1].extra_ticks));
  const double tick = 17045.0 / 1193182.0;
  EXPECT_NEAR(timing.order_start.at(3), 400 * tick, 0.01);
  EXPECT_NEAR(timing.order_start.at(8), 1111 * tick, 0.01);

  // With no row free of hits the sections move up one BPM part of the way
  // through instead: every row keeps six ticks and each still ends on time.
  std::string full = text;
  // The 29 characters are the two middle beats, 13 each, with " | " between them. The new text
  // puts a kick on rows 5 and 9.
  full.replace(full.find("C-4 . C-4 C-4 | C-4 . C-4 C-4"), 29, "C-4 C-4 C-4 C-4 | C-4 C-4 C-4 C-4");
  xmc::Arrangement b = xmc::arrange(parse_score(full));
  for (int s : {0, 1}) {
    EXPECT_EQ(b.sections[s].extra_ticks, 0);
    EXPECT_EQ(b.sections[s].second_bpm, b.sections[s].bpm + 1);
    // The change must fall strictly inside the section, after row 0 and before row 48 or 80, so
    // that both tempos are heard.
    EXPECT_GT(b.sections[s].second_bpm_row, 0);
    EXPECT_LT(b.sections[s].second_bpm_row, b.sections[s].bars * 16);
  }
  xmc::SongTiming changed = xmc::song_timing(xmc::write_xm(b.module), 44100);
  for (const xmc::PlayedRow& row : changed.rows) EXPECT_EQ(row.ticks, 6) << "order " << row.order << " row " << row.row;
  // A change of tempo can only be placed on a row, but that is fine enough: a six-tick row lasts
  // 120 ms at 125 BPM and about 119 ms at 126, so moving the change by one row shifts the end by
  // about 1 ms.
  EXPECT_NEAR(changed.order_start.at(3), 400 * tick, 0.5 * tick);
  EXPECT_NEAR(changed.order_start.at(8), 1111 * tick, 0.5 * tick);
}

TEST(Arrangement, APartOnAnEchoChannelIsAVoiceOfItsOwn) {
  // Bar 1 echoes the tune; in bar 2 the echo channel has a part, which
  // plays as written with no echo mixed in.
  const std::string text = kHeader +
      "channel e echo=b delay=2 level=50\nchannel f\n"
      "part tune\nb A-4 . . . | C-5 . . . | E-5 . . . | . . . .\n"
      "part voice\ne C-4@lead . . . | . . . . | . . . . | . . . .\n"
      "section s bpm 125\nbar tune\nbar tune voice\n";
  xmc::Arrangement a = xmc::arrange(parse_score(text));
  // Goes through the order list, since a bar's place in the song is not itself a pattern index.
  auto cell = [&](int bar, int ch, int row) {
    return a.module.patterns.at(a.module.orders.at(bar)).cells.at(row * a.module.channels + ch);
  };
  // The tune's A-4 and C-5 from rows 0 and 4, two rows later.
  EXPECT_EQ(cell(0, 2, 2).note, 58);
  EXPECT_EQ(cell(0, 2, 6).note, 61);
  EXPECT_EQ(cell(1, 2, 0).note, 49);
  // Covers rows 2, 6 and 10, where the tune's echoes would land if they were still mixed in.
  for (int row = 1; row < 16; ++row) EXPECT_EQ(cell(1, 2, row).note, 0) << "row " << row;
}

TEST(XmWriter, SamplesSurviveTheRoundTripThroughLibxmp) {
  xmc::Arrangement a = xmc::arrange(parse_score(kHeader +
      "part p\nb C-4 . . . | . . . . | . . . . | . . . .\nsection s bpm 125\nbar p\n"));
  std::vector<uint8_t> xm = xmc::write_xm(a.module);
  xmp_context ctx = xmp_create_context();
  // Stops here on failure, because everything below reads the loaded module.
  ASSERT_EQ(xmp_load_module_from_memory(ctx, xm.data(), static_cast<long>(xm.size())), 0);
  xmp_module_info info;
  xmp_get_module_info(ctx, &info);
  ASSERT_EQ(info.mod->ins, 2);
  ASSERT_EQ(info.mod->chn, 2);
  for (int i = 0; i < 2; ++i) {
    const xmc::XmSample& ours = a.module.instruments[i].sample;
    // libxmp reaches a sample through the instrument's first sub-instrument, whose sid indexes the
    // sample table.
    const xmp_sample& theirs = info.mod->xxs[info.mod->xxi[i].sub[0].sid];
    SCOPED_TRACE(ours.name);
    ASSERT_TRUE(theirs.flg & XMP_SAMPLE_16BIT);
    ASSERT_EQ(theirs.len, static_cast<int>(ours.frames.size()));
    EXPECT_EQ(theirs.lps, static_cast<int>(ours.loop_start));
    // libxmp keeps the loop's end, while the module keeps its length, so the two are added.
    EXPECT_EQ(theirs.lpe, static_cast<int>(ours.loop_start + ours.loop_length));
    EXPECT_EQ(info.mod->xxi[i].sub[0].xpo, ours.relative_note);
    EXPECT_EQ(info.mod->xxi[i].sub[0].vol, ours.volume);
    std::vector<int16_t> decoded(theirs.len);
    // XM stores samples as differences between neighbours and libxmp undoes that on loading, so
    // equal frames also prove the writer's delta coding. The length and 16-bit checks above must
    // hold first, as they set how many bytes are copied.
    std::memcpy(decoded.data(), theirs.data, decoded.size() * 2);
    EXPECT_TRUE(decoded == ours.frames);
  }
  // info.mod and its samples belong to the context, so they are released only after the last
  // comparison.
  xmp_release_module(ctx);
  xmp_free_context(ctx);
}

}  // namespace
