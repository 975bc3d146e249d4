// The blob curve's tables and its two pixel steps: the palette and the
// sprite, the stamping and the smoothing, each fast form held to its plain
// form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include "frame/shared.h"
#include "scenes/opening/blob_constants.h"
#include "scenes/opening/blob_curve.h"
#include "scenes/opening/blob_curve_plain.h"
#include "scenes/opening/blob_palette.h"
#include "scenes/opening/blob_sprite.h"
#include "support/harness.h"
#include "support/own_buffers.h"

namespace {

// Checks the generated palette and sprite against hand-worked values and formulas, then runs both
// pixel steps on frames the test owns. A stamp adds the sprite into the back buffer, and smoothing
// averages that buffer into the screen, so the pixel tests stamp or fill first and smooth after.
// Tests with exact expected pixels run once for each form, and the last two compare the forms byte
// for byte.
constexpr double kPi = std::numbers::pi;

TEST(BlobPalette, TellingRows) {
  struct Row {
    int index, r, g, b;
  };
  const Row rows[] = {{0, 0, 0, 0},      {2, 0, 0, 0},      {3, 0, 0, 1},
                      {16, 0, 1, 10},    {32, 0, 8, 26},    {48, 9, 27, 44},
                      {56, 27, 44, 54},  {63, 63, 63, 63}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.index);
    EXPECT_EQ(blob_palette.rgb[row.index][0], row.r);
    EXPECT_EQ(blob_palette.rgb[row.index][1], row.g);
    EXPECT_EQ(blob_palette.rgb[row.index][2], row.b);
  }
}

// Components are floored, not rounded: blue at index 2 is about 0.71 and stays 0, while at index 3
// it is about 1.20 and gives 1.
TEST(BlobPalette, EveryEntryFollowsThePowerCurves) {
  for (int i = 0; i < kBlobColours; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(blob_palette.rgb[i][0], static_cast<int>(std::floor(63.0 * std::pow(i / 63.0, 7))));
    EXPECT_EQ(blob_palette.rgb[i][1], static_cast<int>(std::floor(63.0 * std::pow(i / 63.0, 3))));
    EXPECT_EQ(blob_palette.rgb[i][2], static_cast<int>(std::floor(63.0 * std::pow(i / 63.0, 1.3))));
  }
}

TEST(BlobPalette, ComponentsRiseBlueThenGreenThenRed) {
  auto first_nonzero = [](int component) {
    for (int i = 0; i < kBlobColours; ++i)
      if (blob_palette.rgb[i][component] != 0) return i;
    return -1;
  };
  EXPECT_EQ(first_nonzero(2), 3);
  EXPECT_EQ(first_nonzero(1), 16);
  EXPECT_EQ(first_nonzero(0), 35);
}

TEST(BlobPalette, UploadWritesColours0To63AndNothingElse) {
  std::vector<uint8_t> picture(kFrameBytes, 0);
  SceneHarness harness(&picture);
  // Marks colour 64 with 17s and leaves the DAC's write index past it, so the upload has to set
  // the index back to 0 itself.
  port_write(kDacWriteIndexPort, 64);
  for (int c = 0; c < 3; ++c) port_write(kDacDataPort, 17);
  upload_blob_palette();
  const Dac& dac = harness.backend().dac();
  // 192 bytes are 64 colours of three components; the marker just after them must survive.
  EXPECT_EQ(0, std::memcmp(dac.colours.data(), &blob_palette.rgb[0][0], 192));
  EXPECT_EQ(dac.colours[64 * 3], 17);
}

TEST(BlobSprite, RowsAndRings) {
  const uint8_t middle[kSpriteSize] = {4, 4, 4, 6, 6, 8, 8, 8, 6, 6, 4, 4, 4};
  const uint8_t top[kSpriteSize] = {0, 0, 0, 0, 0, 4, 4, 4, 0, 0, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(blob_sprite.value[6], middle, kSpriteSize));
  EXPECT_EQ(0, std::memcmp(blob_sprite.value[0], top, kSpriteSize));
  EXPECT_EQ(0, std::memcmp(blob_sprite.value[12], top, kSpriteSize));
  // Indexed by sprite value, the largest being 8. The r in the ring limits below is the squared
  // distance from the centre at (6, 6), so a top row pixel one column off centre has r = 36 + 1 =
  // 37 and is still inside.
  int count[9] = {};
  for (const auto& row : blob_sprite.value)
    for (uint8_t v : row) ++count[v];
  EXPECT_EQ(count[8], 5);   // r <= 1: the centre and its four neighbours
  EXPECT_EQ(count[6], 32);  // 1 < r <= 10
  EXPECT_EQ(count[4], 84);  // 10 < r <= 37
}

// Equality is exact on purpose: even a neighbouring float would fail.
TEST(BlobConstants, BitPatternsAreTheNearestFloats) {
  EXPECT_EQ(blob::kTimeScale, static_cast<float>(2 * kPi / 2500));
  EXPECT_EQ(blob::kInvTwoPi, static_cast<float>(1 / (2 * kPi)));
  EXPECT_EQ(blob::kParameterStep, static_cast<float>(12 * kPi / 799));
  EXPECT_EQ(blob::kRotationRate, static_cast<float>(2 * kPi / 1000));
}

// Points back_buffer and screen at frames of the test's own, restoring them.
class OwnFrames : public ::testing::Test {
 protected:
  // 0xAA lies above any value smoothing can give, so a pixel still holding it was never written.
  void SetUp() override { std::fill(out_.begin(), out_.end(), 0xAA); }
  int back(int x, int y) const { return back_[y * kScreenWidth + x]; }
  int out(int x, int y) const { return out_[y * kScreenWidth + x]; }
  int back_sum() const {
    int s = 0;
    for (uint8_t v : back_) s += v;
    return s;
  }
  // Must stay declared before the two references, which bind to its vectors; members are
  // initialised in declaration order.
  OwnBuffers own_;
  std::vector<uint8_t>& back_ = own_.back;
  std::vector<uint8_t>& out_ = own_.screen;
};

struct Stamper {
  const char* name;
  void (*stamp)(int32_t, int32_t);
  void (*smooth)();
};
const Stamper kStampers[] = {{"plain", stamp_sprite_plain, smooth_to_screen_plain},
                             {"fast", stamp_sprite, smooth_to_screen}};

// Takes only the parameter interface, since OwnFrames already brings in the test base class.
class BlobStamping : public OwnFrames, public ::testing::WithParamInterface<Stamper> {};

TEST_P(BlobStamping, CornersAtTheLimitsAreDrawnOnePastAreDropped) {
  const int sprite_total = 5 * 8 + 32 * 6 + 84 * 4;
  // The last corner that fits: 307 + 12 = 319 and 187 + 12 = 199.
  GetParam().stamp(307, 187);
  EXPECT_EQ(back(319, 199), 0);  // the sprite corner is outside the disc
  EXPECT_EQ(back(313, 199), 4);  // its bottom row reaches the last frame row
  EXPECT_EQ(back(319, 193), 4);  // its right column reaches the last frame column
  EXPECT_EQ(back(313, 193), 8);
  EXPECT_EQ(back_sum(), sprite_total);
  struct Corner {
    int x, y;
  };
  // A sprite that would cross an edge is dropped whole, not clipped, so the sum stays put. The
  // extreme integers catch a limit check that overflows when it adds the sprite's size to the
  // corner.
  for (Corner c : {Corner{308, 0}, Corner{0, 188}, Corner{-1, 0}, Corner{0, -1},
                   Corner{INT32_MAX, 0}, Corner{0, INT32_MIN}}) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    GetParam().stamp(c.x, c.y);
    EXPECT_EQ(back_sum(), sprite_total);
  }
  // This stamp doesn't overlap the first, so nothing saturates and the sum exactly doubles.
  GetParam().stamp(0, 0);
  EXPECT_EQ(back(6, 6), 8);
  EXPECT_EQ(back_sum(), 2 * sprite_total);
}

TEST_P(BlobStamping, EightCentreStampsSaturateAt63) {
  for (int k = 0; k < 8; ++k) GetParam().stamp(100, 50);
  EXPECT_EQ(back(106, 56), 63);  // 8 x 8 = 64, held at 63
  EXPECT_EQ(back(106, 50), 32);  // top row, value 4
  GetParam().stamp(100, 50);
  EXPECT_EQ(back(106, 56), 63);
  EXPECT_EQ(back(106, 50), 36);
  // The padding bytes of a wide stamp leave the next pixels alone.
  EXPECT_EQ(back(113, 56), 0);
  EXPECT_EQ(back(115, 56), 0);
}

// At the centre all four taps read 8, giving 32 / 4 - 1 = 7. Where the taps sum to zero the result
// stays 0 instead of wrapping to 255.
TEST_P(BlobStamping, LoneSpriteSmoothsToAtMost7) {
  GetParam().stamp(150, 90);
  GetParam().smooth();
  int peak = 0;
  for (int y = 1; y < 199; ++y)
    for (int x = 0; x < 320; ++x) peak = std::max(peak, out(x, y));
  EXPECT_EQ(peak, 7);
  EXPECT_EQ(out(0, 100), 0);
}

TEST_P(BlobStamping, FullAreaSmoothsTo62) {
  // The whole frame is filled because row 198 also reads row 199. Each pixel then gives 4 x 63 / 4
  // - 1 = 62.
  std::fill(back_.begin(), back_.begin() + kFrameBytes, 63);
  GetParam().smooth();
  for (int y = 1; y < 199; ++y) ASSERT_EQ(out(160, y), 62) << y;
  EXPECT_EQ(out(319, 198), 62);
}

// The first and last rows lack a neighbour above or below, so smoothing leaves them untouched.
TEST_P(BlobStamping, ZeroFrameSmoothsRows1To198AndLeavesTheEdgeRows) {
  GetParam().smooth();
  for (int x = 0; x < 320; ++x) {
    ASSERT_EQ(out(x, 0), 0xAA);
    ASSERT_EQ(out(x, 199), 0xAA);
    ASSERT_EQ(out(x, 1), 0);
    ASSERT_EQ(out(x, 198), 0);
  }
}

TEST_P(BlobStamping, TapsAreSelfRightBelowAboveWithLinearWrap) {
  // One bright byte at column 0 of row 100: seen by itself, by the pixel to
  // its left (which is column 319 of the row above), and by the pixels above
  // and below it; not by its right neighbour.
  back_[100 * 320 + 0] = 40;
  GetParam().smooth();
  EXPECT_EQ(out(0, 100), 9);    // 40 / 4 - 1
  EXPECT_EQ(out(319, 99), 9);   // its right neighbour is (0, 100)
  EXPECT_EQ(out(0, 99), 9);     // below
  EXPECT_EQ(out(0, 101), 9);    // above
  EXPECT_EQ(out(1, 100), 0);    // the left tap is not used
  EXPECT_EQ(out(319, 100), 0);
}

// The form's name becomes the suffix of each test's name, so it must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Forms, BlobStamping, ::testing::ValuesIn(kStampers),
                         [](const auto& info) { return std::string(info.param.name); });

class BlobFastForms : public OwnFrames {};

TEST_F(BlobFastForms, SmoothingMatchesPlainOnAnyBytesUpTo63) {
  std::mt19937 rng(7);
  std::vector<uint8_t> plain(kFrameBytes);
  for (int round = 0; round < 4; ++round) {
    // Stamping holds pixels at 63, so larger bytes are outside what the forms must agree on.
    for (int p = 0; p < kFrameBytes; ++p) back_[p] = static_cast<uint8_t>(rng() % 64);
    smooth_to_screen_plain();
    plain = out_;
    // Wipes the plain result, so pixels the fast form fails to write can't pass as matches.
    std::fill(out_.begin(), out_.end(), 0xAA);
    smooth_to_screen();
    ASSERT_EQ(plain, out_);
  }
}

TEST_F(BlobFastForms, FramesMatchPlainOverTheWholeScene) {
  std::vector<uint8_t> plain(kFrameBytes);
  // Runs one tick past the scene's last, 1776. The second argument equals the tick when even and
  // is one ahead when odd, as in (889, 890), so both pairings are covered.
  for (int32_t t = 888; t <= 1777; ++t) {
    draw_blob_frame_plain(t, t + (t & 1));
    plain = out_;
    draw_blob_frame(t, t + (t & 1));
    ASSERT_EQ(plain, out_) << "tick " << t;
    ASSERT_EQ(back_sum(), 0) << "back_buffer not cleared, tick " << t;
  }
}

}  // namespace
