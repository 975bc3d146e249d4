// The swirl: its ring map, the band against the plain per-pixel rule, the
// picture bounds of every sample, and the stretches run in the harness.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "closing_fixtures.h"
#include "frame/frame_services.h"
#include "frame/shared.h"
#include "scenes/closing/swirl.h"
#include "scenes/closing/swirl_band.h"
#include "support/harness.h"
#include "support/own_buffers.h"

namespace {

using closing_fixtures::busy_picture;
using closing_fixtures::colours_for_level;
using closing_fixtures::main_colours_of;
using closing_fixtures::MainColours;
using closing_fixtures::negative_colours;

constexpr float kNormalRate = 0.031415928f;
constexpr float kFastRate = 0.06283186f;
// Every tick the scene can draw at either rate, with a margin on each side.
constexpr int32_t kFirstTick = 6100;
constexpr int32_t kLastTick = 7800;

double phase_at(int32_t t, float rate) { return static_cast<double>(t) * static_cast<double>(rate); }

// The shared buffers aimed at arrays of the test's own.
class SwirlBuffers : public ::testing::Test {
 protected:
  void SetUp() override {
    own_.set_picture(busy_picture());
    build_swirl_rings();
  }
  std::vector<uint8_t> band() const {
    return std::vector<uint8_t>(frame_.begin() + kBandOffset, frame_.begin() + kBandOffset + kBandBytes);
  }

  OwnBuffers own_;
  std::vector<uint8_t>& picture_ = own_.picture;
  std::vector<uint8_t>& rings_ = own_.c;
  std::vector<uint8_t>& frame_ = own_.back;
};

TEST_F(SwirlBuffers, RingMapIs159AtTheCentreAndNeverAbove) {
  EXPECT_EQ(rings_[100 * 320 + 160], 159);
  EXPECT_EQ(*std::max_element(rings_.begin(), rings_.begin() + 64000), 159);
  EXPECT_EQ(std::count(rings_.begin(), rings_.begin() + 64000, 159), 1)
      << "only the centre is that far in";
}

struct RingCase {
  int column;
  int row;
  int ring;
};

// The map worked out in doubles is the rule's, in extended precision, at
// every pixel.
TEST_F(SwirlBuffers, RingMapEqualsThePlainRuleEverywhere) {
  const std::vector<uint8_t> fast = rings_;
  std::fill(rings_.begin(), rings_.end(), 0xEE);
  build_swirl_rings_plain();
  EXPECT_EQ(0, std::memcmp(fast.data(), rings_.data(), 64000));
}

TEST_F(SwirlBuffers, RingMapValues) {
  // (161, 100): t = 1 - 1/160, 159 t^2 = 157.02 -> 158. (240, 100): t = 1/2,
  // 159/4 = 39.75 -> 41. (160, 1): dy = 158.4, t = 0.01, 159 t^2 = 0.016 -> 1.
  // Row 0 and column 0 lie on or beyond the rim.
  const RingCase cases[] = {{161, 100, 158}, {159, 100, 158}, {160, 1, 1},   {160, 199, 1},
                            {1, 100, 1},     {319, 100, 1},   {160, 0, 0},   {0, 100, 0},
                            {0, 0, 0},       {319, 199, 0},   {240, 100, 41}};
  for (const RingCase& c : cases) {
    EXPECT_EQ(rings_[c.row * 320 + c.column], c.ring) << "(" << c.column << ", " << c.row << ")";
  }
}

TEST_F(SwirlBuffers, EllipseCoversColumns76To244OfTheTopBandRowAnd74To246OfTheBottom) {
  const struct {
    int row, first, last;
  } rows[] = {{15, 76, 244}, {184, 74, 246}};
  for (const auto& r : rows) {
    for (int c = 0; c < 320; ++c) {
      const bool inside = rings_[r.row * 320 + c] != 0;
      EXPECT_EQ(inside, c >= r.first && c <= r.last) << "row " << r.row << " column " << c;
    }
  }
  for (int r = 0; r < 200; ++r) EXPECT_EQ(rings_[r * 320], 0) << "column 0, row " << r;
  for (int c = 0; c < 320; ++c) EXPECT_EQ(rings_[c], 0) << "row 0, column " << c;
}

TEST_F(SwirlBuffers, ZeroPhaseShowsThePictureItself) {
  build_swirl_angles(0.0);
  for (const SwirlAngle& a : swirl_angles) {
    ASSERT_EQ(a.sine, 0.0f);
    ASSERT_EQ(a.cosine, 1.0f);
  }
  swirl_band();
  const std::vector<uint8_t> expected(picture_.begin() + kBandOffset, picture_.begin() + kBandOffset + kBandBytes);
  EXPECT_EQ(band(), expected);
}

TEST_F(SwirlBuffers, TwistStepIsAtMostPiOver160PerRing) {
  // Phase pi/2: the full step. Ring 1 turns by pi/160, ring 159 by 159 pi/160.
  build_swirl_angles(1.5707963267948966);
  EXPECT_NEAR(swirl_angles[1].sine, std::sin(3.14159265358979 / 160), 1e-6);
  EXPECT_NEAR(swirl_angles[159].cosine, std::cos(159 * 3.14159265358979 / 160), 1e-5);
}

// The angles are built in double precision, which the effect allows. Near a
// quarter turn a cosine can round to a neighbouring float when evaluated in
// extended precision instead, but no frame of the scene shows it.
TEST_F(SwirlBuffers, DoublePrecisionAnglesGiveTheFramesOfExtendedPrecision) {
  for (const float rate : {kNormalRate, kFastRate}) {
    for (int32_t t = kFirstTick; t <= kLastTick; ++t) {
      build_swirl_angles(phase_at(t, rate));
      swirl_band();
      const std::vector<uint8_t> from_double = band();
      const long double step = std::sin(static_cast<long double>(t) * rate) * 3.14159265358979323846f * 0.00625f;
      long double angle = 0.0L;
      for (SwirlAngle& entry : swirl_angles) {
        entry = {static_cast<float>(std::sin(angle)), static_cast<float>(std::cos(angle))};
        angle += step;
      }
      swirl_band();
      ASSERT_EQ(band(), from_double) << "tick " << t << ", rate " << rate;
    }
  }
}

// The forms frames use hold to the plain rule for every tick the scene can
// show, at both rates, and ring-0 pixels are plain copies throughout.
TEST_F(SwirlBuffers, FastBandsMatchThePlainRuleOverTheWholeScene) {
  for (const float rate : {kNormalRate, kFastRate}) {
    for (int32_t t = kFirstTick; t <= kLastTick; ++t) {
      build_swirl_angles(phase_at(t, rate));
      swirl_band_plain();
      const std::vector<uint8_t> reference = band();
      for (int p = kBandOffset; p < kBandOffset + kBandBytes; ++p) {
        if (rings_[p] == 0) {
          ASSERT_EQ(frame_[p], picture_[p]) << "ring 0 at " << p << ", tick " << t;
        }
      }
      std::fill(frame_.begin(), frame_.end(), 0xEE);
      swirl_band();
      ASSERT_EQ(band(), reference) << "swirl_band, tick " << t << ", rate " << rate;
      std::fill(frame_.begin(), frame_.end(), 0xEE);
      swirl_band_scalar();
      ASSERT_EQ(band(), reference) << "swirl_band_scalar, tick " << t << ", rate " << rate;
    }
  }
}

// No clamping is needed: every sample stays in rows 12..187 and columns
// 1..319 of the picture.
TEST_F(SwirlBuffers, EverySampleLiesInsideThePictureOverTheWholeScene) {
  int low_row = 200, high_row = -1, low_column = 320, high_column = -1;
  for (const float rate : {kNormalRate, kFastRate}) {
    for (int32_t t = kFirstTick; t <= kLastTick; ++t) {
      build_swirl_angles(phase_at(t, rate));
      for (int r = 15; r <= 184; ++r) {
        for (int c = 0; c < 320; ++c) {
          const uint8_t ring = rings_[r * 320 + c];
          if (ring == 0) continue;
          const SwirlSample s = swirl_sample(c - 160, r - 100, swirl_angles[ring]);
          low_row = std::min(low_row, s.v + 100);
          high_row = std::max(high_row, s.v + 100);
          low_column = std::min(low_column, s.u + 160);
          high_column = std::max(high_column, s.u + 160);
        }
      }
    }
  }
  EXPECT_GE(low_row, 12);
  EXPECT_LE(high_row, 187);
  EXPECT_GE(low_column, 1);
  EXPECT_LE(high_column, 319);
}

// --- the scene in the harness --------------------------------------------------

struct Stretch {
  int32_t last_tick;  // frames up to and including this tick
  enum { kFadeFromWhite, kTrue, kNegative, kFlash, kFadeToBlack } palette;
  float rate;
};

// What the scene shows at each tick when run from the show's entry, 6193.
Stretch stretch_at(int32_t t) {
  if (t <= 7070) return {7070, t <= 6193 ? Stretch::kFadeFromWhite : Stretch::kTrue, kNormalRate};
  if (t <= 7504) return {7504, Stretch::kNegative, kFastRate};
  if (t <= 7536) return {7536, Stretch::kFlash, kNormalRate};
  if (t <= 7730) return {7730, Stretch::kTrue, kNormalRate};
  return {7762, Stretch::kFadeToBlack, kNormalRate};
}

MainColours expected_colours(int32_t t) {
  switch (stretch_at(t).palette) {
    case Stretch::kFadeFromWhite: return colours_for_level(6176 - t);
    case Stretch::kTrue: return colours_for_level(0);
    case Stretch::kNegative: return negative_colours();
    case Stretch::kFlash: return colours_for_level(7536 - t);
    case Stretch::kFadeToBlack: return colours_for_level(7731 - t);
  }
  return {};
}

class SwirlScene : public ::testing::Test {
 protected:
  SwirlScene() : picture_(busy_picture()), harness_(&picture_) {
    build_swirl_rings();
    clear_screen();
  }
  // The band the plain rule gives at tick t.
  std::vector<uint8_t> reference_band(int32_t t) {
    build_swirl_angles(phase_at(t, stretch_at(t).rate));
    swirl_band_plain();
    return std::vector<uint8_t>(back_buffer + kBandOffset, back_buffer + kBandOffset + kBandBytes);
  }

  std::vector<uint8_t> picture_;
  SceneHarness harness_;
};

TEST_F(SwirlScene, RunsEveryStretchFromTheShowsEntryTick) {
  harness_.set_ticks(6193);
  std::vector<int32_t> frame_ticks;
  std::vector<std::vector<uint8_t>> sampled;  // every 37th frame's band
  std::vector<int32_t> sampled_ticks;
  harness_.on_frame = [&](const OfflineFrame& f) {
    frame_ticks.push_back(f.ticks);
    ASSERT_EQ(main_colours_of(*f.dac), expected_colours(f.ticks)) << "tick " << f.ticks;
    for (int p = 0; p < kBandOffset; ++p) ASSERT_EQ(f.screen[p], 0) << "top rows, tick " << f.ticks;
    for (int p = kBandOffset + kBandBytes; p < 64000; ++p) ASSERT_EQ(f.screen[p], 0) << "bottom rows, tick " << f.ticks;
    if (frame_ticks.size() % 37 == 1 || f.ticks == 7071 || f.ticks == 7505) {
      sampled.emplace_back(f.screen + kBandOffset, f.screen + kBandOffset + kBandBytes);
      sampled_ticks.push_back(f.ticks);
    }
  };
  harness_.run(swirl_scene);

  // One frame per tick, 6193 to 7762; stretch 1 (entered late) drew one frame,
  // darkened at level -17.
  ASSERT_EQ(frame_ticks.size(), 7762u - 6193u + 1u);
  EXPECT_EQ(frame_ticks.front(), 6193);
  EXPECT_EQ(frame_ticks.back(), 7762);
  EXPECT_GT(ticks.load(), 7762);
  EXPECT_EQ(main_colours_of(harness_.backend().dac()), colours_for_level(-31));

  harness_.on_frame = nullptr;
  for (size_t i = 0; i < sampled.size(); ++i) {
    EXPECT_EQ(sampled[i], reference_band(sampled_ticks[i])) << "tick " << sampled_ticks[i];
  }
}

TEST_F(SwirlScene, EnteredEarlyStretchOneFadesInFromWhite) {
  harness_.set_ticks(6140);
  std::vector<MainColours> colours;
  harness_.on_frame = [&](const OfflineFrame& f) {
    if (f.ticks <= 6177) colours.push_back(main_colours_of(*f.dac));
  };
  harness_.run(swirl_scene);
  ASSERT_EQ(colours.size(), 38u);
  EXPECT_EQ(colours.front(), colours_for_level(31)) << "level 36 counts as white";
  EXPECT_EQ(colours[6176 - 6140], colours_for_level(0));
  EXPECT_EQ(colours[6150 - 6140], colours_for_level(26));
}

TEST_F(SwirlScene, EnteredAfterItsEndEachStretchStillDrawsOneFrame) {
  harness_.set_ticks(8000);
  std::vector<MainColours> colours;
  harness_.on_frame = [&](const OfflineFrame& f) { colours.push_back(main_colours_of(*f.dac)); };
  EXPECT_EQ(harness_.run(swirl_scene), 6);
  ASSERT_EQ(colours.size(), 6u);
  // Stretches 1, 4 and 6 clamp their levels; 2 and 5 show the true colours,
  // 3 the negative.
  const MainColours expected[] = {colours_for_level(-31), colours_for_level(0), negative_colours(),
                                  colours_for_level(-31), colours_for_level(0), colours_for_level(-31)};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(colours[i], expected[i]) << "stretch " << i + 1;
  EXPECT_EQ(main_colours_of(harness_.backend().dac()), colours_for_level(-31));
}

TEST_F(SwirlScene, EscapeDuringTheSingleFrameOfStretchOneEndsTheScene) {
  harness_.set_ticks(6193);
  harness_.backend().press_escape_at_frame(0);
  EXPECT_EQ(harness_.run(swirl_scene), 1);
  EXPECT_TRUE(harness_.escaped());
}

}  // namespace
