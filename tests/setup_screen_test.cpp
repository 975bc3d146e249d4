// The setup screen as pure functions: the text screen drawn into pixels, the
// character set's line drawing, and the menu's contents and keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/live/charset_8x16.h"
#include "platform/live/setup_screen.h"
#include "platform/live/text_screen.h"

namespace {

std::vector<uint32_t> render(const TextScreen& screen) {
  std::vector<uint32_t> pixels(kTextPixelWidth * kTextPixelHeight, 0);
  render_text_screen(screen, pixels.data());
  return pixels;
}

uint32_t pixel(const std::vector<uint32_t>& p, int x, int y) { return p[y * kTextPixelWidth + x]; }

constexpr uint32_t kOpaque = 0xFF000000u;

TEST(TextScreen, CellsBecomeEightBySixteenPixelsInTheirColours) {
  TextScreen s;
  s.at(0, 0) = {0xDB, text_attribute(14, 1)};   // full block: all foreground
  s.at(79, 24) = {' ', text_attribute(15, 6)};  // space: all background
  s.at(40, 12) = {0xC4, text_attribute(10, 4)}; // single horizontal line
  s.at(41, 12) = {0xB3, text_attribute(11, 0)}; // single vertical line
  const std::vector<uint32_t> p = render(s);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) {
      ASSERT_EQ(pixel(p, x, y), kOpaque | 0xFFFF55) << x << "," << y;             // yellow
      ASSERT_EQ(pixel(p, 632 + x, 384 + y), kOpaque | 0xAA5500) << x << "," << y; // brown
    }
  // The neighbour of the block keeps the default grey on black: the space.
  EXPECT_EQ(pixel(p, 8, 0), kOpaque | 0x000000);
  // The line: its row all green across the cell, the rows above it red.
  for (int x = 320; x < 328; ++x) {
    EXPECT_EQ(pixel(p, x, 192 + 7), kOpaque | 0x55FF55);
    EXPECT_EQ(pixel(p, x, 192 + 0), kOpaque | 0xAA0000);
  }
  for (int y = 192; y < 208; ++y) {
    EXPECT_EQ(pixel(p, 328 + 3, y), kOpaque | 0x55FFFF);
    EXPECT_EQ(pixel(p, 328 + 0, y), kOpaque | 0x000000);
  }
}

TEST(TextScreen, WriteAndFrameStayOnTheScreen) {
  TextScreen s;
  s.write(76, 3, "abcdefg", text_attribute(1, 2));
  EXPECT_EQ(s.at(79, 3).character, 'd');
  EXPECT_EQ(s.at(0, 4).character, ' ');  // no wrap into the next row
  s.frame(70, 20, 20, 10, text_attribute(15, 1));  // reaches past both edges
  EXPECT_EQ(s.at(70, 20).character, 0xC9);
  EXPECT_EQ(s.at(79, 20).character, 0xCD);
  EXPECT_EQ(s.at(70, 24).character, 0xBA);
  EXPECT_EQ(s.at(71, 21).character, ' ');  // the inside is left alone
}

bool column_on(uint8_t code, int x, int y) { return charset_8x16[code][y] & (0x80 >> x); }

// Line-drawing cells must join their neighbours without a gap or a step.
TEST(Charset, LineDrawingJoinsAcrossCells) {
  struct Join {
    uint8_t left, right;  // side by side: left's column 7 meets right's column 0
  } horizontal[] = {{0xC4, 0xC4}, {0xDA, 0xC4}, {0xC4, 0xBF}, {0xC4, 0xC5}, {0xCD, 0xCD},
                    {0xC9, 0xCD}, {0xCD, 0xBB}, {0xCD, 0xCB}, {0xCC, 0xCD}, {0xCD, 0xCE}};
  for (const Join& j : horizontal) {
    SCOPED_TRACE(testing::Message() << std::hex << int(j.left) << " " << int(j.right));
    bool any = false;
    for (int y = 0; y < 16; ++y) {
      EXPECT_EQ(column_on(j.left, 7, y), column_on(j.right, 0, y)) << "row " << y;
      any |= column_on(j.left, 7, y);
    }
    EXPECT_TRUE(any);
  }
  struct Stack {
    uint8_t top, bottom;  // top's row 15 meets bottom's row 0
  } vertical[] = {{0xB3, 0xB3}, {0xDA, 0xB3}, {0xB3, 0xC0}, {0xBA, 0xBA}, {0xC9, 0xBA},
                  {0xBA, 0xC8}, {0xBB, 0xBA}, {0xBA, 0xBC}, {0xCB, 0xBA}, {0xBA, 0xCA}};
  for (const Stack& s : vertical) {
    SCOPED_TRACE(testing::Message() << std::hex << int(s.top) << " " << int(s.bottom));
    EXPECT_EQ(charset_8x16[s.top][15], charset_8x16[s.bottom][0]);
    EXPECT_NE(charset_8x16[s.top][15], 0);
  }
  // A double line keeps the space between its two strokes open: ╔ has
  // nothing at its right edge between the rows of its two lines.
  EXPECT_FALSE(column_on(0xC9, 7, 7));
}

TEST(Charset, PrintableAsciiHasInkAndSpaceHasNone) {
  for (int c = '!'; c <= '~'; ++c) {
    int ink = 0;
    for (int y = 0; y < 16; ++y) ink += __builtin_popcount(charset_8x16[c][y]);
    EXPECT_GT(ink, 1) << char(c);
  }
  for (int y = 0; y < 16; ++y) EXPECT_EQ(charset_8x16[' '][y], 0);
}

TEST(SetupMenu, ListsTheDefaultTheOutputsAndNoSound) {
  const SetupMenu menu = make_setup_menu({"Speakers", "Headphones"}, {});
  ASSERT_EQ(menu.entries.size(), 4u);
  EXPECT_EQ(menu.entries[0].choice, (SetupChoice{true, ""}));
  EXPECT_EQ(menu.entries[2].choice, (SetupChoice{true, "Headphones"}));
  EXPECT_EQ(menu.entries[3].choice, (SetupChoice{false, ""}));
  EXPECT_EQ(menu.entries[3].label, "No sound");
}

TEST(SetupMenu, TheCurrentSettingIsSelectedFirst) {
  const std::vector<std::string> outputs = {"Speakers", "Headphones"};
  struct Case {
    SetupChoice current;
    int selected;
  } cases[] = {
      {{true, ""}, 0},
      {{true, "Headphones"}, 2},
      {{false, ""}, 3},
      {{false, "Headphones"}, 3},  // no sound wins over a remembered device
      {{true, "Unplugged"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current.audio_device);
    EXPECT_EQ(make_setup_menu(outputs, c.current).selected, c.selected);
  }
}

TEST(SetupMenu, KeysMoveWithinTheListAndEndIt) {
  SetupMenu menu = make_setup_menu({"A", "B"}, {});
  struct Step {
    SetupKey key;
    int selected;
    SetupOutcome outcome;
  } steps[] = {
      {SetupKey::kUp, 0, SetupOutcome::kOpen},   {SetupKey::kDown, 1, SetupOutcome::kOpen},
      {SetupKey::kDown, 2, SetupOutcome::kOpen}, {SetupKey::kDown, 3, SetupOutcome::kOpen},
      {SetupKey::kDown, 3, SetupOutcome::kOpen}, {SetupKey::kHome, 0, SetupOutcome::kOpen},
      {SetupKey::kEnd, 3, SetupOutcome::kOpen},  {SetupKey::kOther, 3, SetupOutcome::kOpen},
      {SetupKey::kEnter, 3, SetupOutcome::kChosen}, {SetupKey::kEscape, 3, SetupOutcome::kQuit},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(press_setup_key(&menu, s.key), s.outcome);
    EXPECT_EQ(menu.selected, s.selected);
  }
}

TEST(SetupMenu, LongListsScrollToKeepTheSelectionInSight) {
  std::vector<std::string> outputs;
  for (int i = 0; i < 30; ++i) outputs.push_back("Output " + std::to_string(i));
  SetupMenu menu = make_setup_menu(outputs, {});
  press_setup_key(&menu, SetupKey::kEnd);
  EXPECT_EQ(menu.first_shown, 32 - kSetupVisibleEntries);
  press_setup_key(&menu, SetupKey::kPageUp);
  press_setup_key(&menu, SetupKey::kPageUp);
  EXPECT_EQ(menu.selected, 31 - 2 * kSetupVisibleEntries);
  EXPECT_EQ(menu.first_shown, menu.selected);
  // Starting on a device far down the list shows it.
  const SetupMenu far = make_setup_menu(outputs, {true, "Output 25"});
  EXPECT_GE(far.selected, far.first_shown);
  EXPECT_LT(far.selected, far.first_shown + kSetupVisibleEntries);
}

std::string row_text(const TextScreen& s, int row) {
  std::string text;
  for (int x = 0; x < kTextColumns; ++x) text += static_cast<char>(s.at(x, row).character);
  return text;
}

TEST(SetupScreen, ShowsTitleFrameEntriesSelectionAndHelp) {
  SetupMenu menu = make_setup_menu({"Speakers"}, {});
  press_setup_key(&menu, SetupKey::kDown);
  const TextScreen s = compose_setup_screen(menu);
  EXPECT_NE(row_text(s, 0).find("Sound setup"), std::string::npos);
  // A double frame around three entries.
  EXPECT_EQ(s.at(10, 5).character, 0xC9);
  EXPECT_EQ(s.at(69, 5).character, 0xBB);
  EXPECT_EQ(s.at(10, 11).character, 0xC8);
  EXPECT_EQ(s.at(69, 11).character, 0xBC);
  EXPECT_NE(row_text(s, 7).find("Default output"), std::string::npos);
  EXPECT_NE(row_text(s, 8).find("Speakers"), std::string::npos);
  EXPECT_NE(row_text(s, 9).find("No sound"), std::string::npos);
  // Only the selected row is drawn as the bar.
  const uint8_t bar = s.at(13, 8).attribute;
  EXPECT_NE(bar, s.at(13, 7).attribute);
  EXPECT_EQ(s.at(13, 9).attribute, s.at(13, 7).attribute);
  const std::string help = row_text(s, 24);
  for (const char* word : {"Move", "Enter", "Esc", "Quit"}) EXPECT_NE(help.find(word), std::string::npos) << word;
}

TEST(SetupScreen, LabelsAreCutAndMadePrintable) {
  struct Case {
    std::string in;
    size_t width;
    std::string out;
  } cases[] = {
      {"Speakers", 20, "Speakers"},
      {"Haut-parleur \xC3\xA9", 20, "Haut-parleur ?"},
      {"tab\there", 20, "tab?here"},
      {"A very long output name", 10, "A very lo>"},
      {"\xE2\x80\x94\xE2\x80\x94", 10, "??"},
  };
  for (const Case& c : cases) EXPECT_EQ(fit_label(c.in, c.width), c.out) << c.in;
}

}  // namespace
