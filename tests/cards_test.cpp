// Title and end cards: the grey ramp, the fade levels at their tick edges, the
// end card's pulse and its music fade.
#include <cstring>

#include <gtest/gtest.h>

#include "frame/shared.h"
#include "scenes/opening/cards.h"
#include "support/fixtures.h"
#include "support/harness.h"

namespace {

// Shared by the harnesses below, which take its address, so it has to outlive every test.
std::vector<uint8_t> picture = test_picture();

// Colours are stored as three consecutive components. This reads only the first, which is enough
// for a grey because the ramp test checks that all three are equal.
int grey(const Dac& dac, int colour) { return dac.colours[colour * 3]; }

TEST(GreyRamp, ValuesFollowTheLevel) {
  SceneHarness harness(&picture);
  struct Case { int level, colour, value; };
  // Each value is colour * level / 32, rounded down: colour 31 at level 63 gives 1953 / 32 = 61,
  // and only level 64 reaches 62.
  for (Case c : {Case{63, 31, 61}, Case{63, 16, 31}, Case{64, 31, 62}, Case{0, 31, 0},
                 Case{48, 31, 46}, Case{32, 31, 31}}) {
    set_grey_ramp(c.level);
    const Dac& dac = harness.backend().dac();
    EXPECT_EQ(grey(dac, c.colour), c.value) << "level " << c.level;
    EXPECT_EQ(dac.colours[c.colour * 3 + 1], c.value);
    EXPECT_EQ(dac.colours[c.colour * 3 + 2], c.value);
  }
  set_grey_ramp(1);  // i / 32 is 0 for every colour
  for (int i = 0; i < 32; ++i) EXPECT_EQ(grey(harness.backend().dac(), i), 0);
}

TEST(CardLevels, AtTheTickEdges) {
  // A fade-in gains one level every two ticks from the card's start, so 127 / 2 gives 63 and tick
  // 128 is the first to give 64.
  EXPECT_EQ(title_fade_in_level(127, 0), 63);
  EXPECT_EQ(title_fade_in_level(128, 0), 64);
  EXPECT_EQ(title_fade_in_level(296, 296), 0);
  EXPECT_EQ(title_fade_in_level(5000, 296), 64) << "a late reading never overflows the ramp";
  // Fading out runs down to tick 296 after the start: (296 - 294) / 2 is 1, (296 - 295) / 2 is
  // already 0, and later ticks must stay at 0 instead of going negative.
  EXPECT_EQ(title_fade_out_level(168, 0), 64);
  EXPECT_EQ(title_fade_out_level(295, 0), 0);
  EXPECT_EQ(title_fade_out_level(294, 0), 1);
  EXPECT_EQ(title_fade_out_level(297, 0), 0);
  EXPECT_EQ(title_fade_out_level(100000, 592), 0);
  EXPECT_EQ(end_card_pulse_level(0), 48);
  EXPECT_EQ(end_card_pulse_level(112), 63);
  for (int t = 0; t <= 112; ++t) {
    EXPECT_GE(end_card_pulse_level(t), 33);
    EXPECT_LE(end_card_pulse_level(t), 63);
  }
  // The level drops by one every four ticks from 63, so 255 / 4 = 63 steps reach 0 exactly on the
  // fade's last tick.
  EXPECT_EQ(end_card_fade_level(0), 63);
  EXPECT_EQ(end_card_fade_level(3), 63);
  EXPECT_EQ(end_card_fade_level(4), 62);
  EXPECT_EQ(end_card_fade_level(255), 0);
  EXPECT_EQ(end_card_fade_level(256), 0);
  EXPECT_EQ(end_card_fade_level(1 << 30), 0);
}

TEST(DrawCard, CopiesOnlyItsRectangleOpaquely) {
  SceneHarness harness(&picture);
  // 77 marks untouched pixels. Inside the rectangle it must vanish even where the card's pixel is
  // 0, which is what makes the copy opaque.
  std::fill(screen, screen + kFrameBytes, 77);
  draw_card(title_card_2);
  const CardBitmap& c = title_card_2;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      bool inside = x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height;
      uint8_t expected = inside ? c.pixels[(y - c.y) * c.width + (x - c.x)] : 77;
      ASSERT_EQ(screen[y * 320 + x], expected) << x << "," << y;
    }
}

TEST(TitleCards, FadeEachCardInHoldAndOut) {
  SceneHarness harness(&picture);
  // Indexed by tick: three cards of 296 ticks use 0 to 887, and -1 would show a tick that had no
  // frame.
  std::vector<int> level_of_31(900, -1);
  std::vector<uint8_t> centre(900);
  harness.on_frame = [&](const OfflineFrame& f) {
    level_of_31[f.ticks] = f.dac->colours[31 * 3];
    centre[f.ticks] = f.screen[100 * 320 + 160];
  };
  int64_t frames = harness.run(title_cards);
  EXPECT_EQ(frames, 888);
  EXPECT_EQ(ticks.load(), 888);
  for (int start : {0, 296, 592}) {
    EXPECT_EQ(level_of_31[start], 0);
    EXPECT_EQ(level_of_31[start + 127], 61) << "tick 127 of a fade-in is level 63";
    EXPECT_EQ(level_of_31[start + 150], 61) << "the hold keeps the last fade-in level";
    EXPECT_EQ(level_of_31[start + 295], 0) << "the last fade-out pass is black";
  }
  // The swap to the next card happens while the ramp is black: card 3 is on
  // screen at the end.
  for (int y = 0; y < title_card_3.height; ++y)
    for (int x = 0; x < title_card_3.width; ++x)
      ASSERT_EQ(screen[(title_card_3.y + y) * 320 + title_card_3.x + x],
                title_card_3.pixels[y * title_card_3.width + x]);
}

TEST(TitleCards, EscapeDuringTheSecondCardsHoldLeavesItOnScreen) {
  SceneHarness harness(&picture);
  // Frames count from 0 and the one in which Escape arrives is still completed, hence 441 below.
  harness.backend().press_escape_at_frame(440);  // card 2 holds from 424 to 464
  harness.run(title_cards);
  EXPECT_TRUE(harness.escaped());
  EXPECT_EQ(harness.backend().frames_completed(), 441);
  const CardBitmap& c = title_card_2;
  // Compared row by row, since screen rows are 320 bytes apart while the card's rows are packed at
  // its own width.
  for (int y = 0; y < c.height; ++y)
    ASSERT_EQ(0, std::memcmp(screen + (c.y + y) * 320 + c.x, c.pixels + y * c.width, c.width));
}

TEST(EndCard, PulsesThenFadesPictureAndMusicTogether) {
  SceneHarness harness(&picture);
  // A nonzero clock, so that the first recorded tick of 0 shows that the card resets it.
  harness.set_ticks(9078);
  struct Seen { int32_t ticks; int grey31; uint8_t volume; };
  std::vector<Seen> seen;
  // Appended in order, not indexed by tick, because the fade reuses ticks 0 to 112 and would
  // overwrite the pulse's entries.
  harness.on_frame = [&](const OfflineFrame& f) {
    seen.push_back({f.ticks, f.dac->colours[31 * 3], f.volume});
  };
  int64_t frames = harness.run(end_card);
  // Pulse ticks 0 to 112, then fade ticks 0 to 255, both ends included.
  ASSERT_EQ(frames, 113 + 256);
  // Pulse: straight from black to level 48 (grey 46), 63 (grey 61) at tick 112,
  // music at full volume.
  EXPECT_EQ(seen[0].ticks, 0);
  EXPECT_EQ(seen[0].grey31, 46);
  EXPECT_EQ(seen[112].ticks, 112);
  EXPECT_EQ(seen[112].grey31, 61);
  for (int i = 0; i < 113; ++i) EXPECT_EQ(seen[i].volume, 128);
  // Fade: ticks restart at 0; the volume steps 128 -> 63 at once, then to 0.
  EXPECT_EQ(seen[113].ticks, 0);
  EXPECT_EQ(seen[113].volume, 63);
  EXPECT_EQ(seen[113].grey31, 61);
  EXPECT_EQ(seen.back().ticks, 255);
  EXPECT_EQ(seen.back().volume, 0);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(harness.backend().dac().colours[i * 3], 0);
  // Starts at 114 so that both volumes compared belong to the fade; equal neighbours are allowed,
  // a rise is not.
  for (size_t i = 114; i < seen.size(); ++i) EXPECT_LE(seen[i].volume, seen[i - 1].volume);
}

}  // namespace
