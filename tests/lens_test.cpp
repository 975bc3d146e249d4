// The pulsing lens: its constant profile, per-frame scales, distance field,
// frame and stretches, run in the scene harness over a picture of our own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "frame/shared.h"
#include "middle_scene_fixtures.h"
#include "scenes/middle/lens.h"
#include "support/harness.h"

namespace {

struct ProfileRow {
  int v;
  float value;
};

// Exact float equality works because each table entry should be the float nearest to its
// six-decimal literal. Entry 0 holds 0 by convention, since the logarithm of sin 0 has no finite
// value.
TEST(LensProfile, SampleRows) {
  const ProfileRow rows[] = {{0, 0.0f},       {1, 4.623607f},  {2, 3.930508f},
                             {80, 0.346574f}, {98, 0.197962f}, {159, 0.000048f}};
  for (const ProfileRow& row : rows) EXPECT_EQ(lens_profile[row.v], row.value) << "entry " << row.v;
}

// The angle is v * pi / 320, so entry 80 is a quarter of pi and gives -ln(0.707107) = 0.346574.
// The loop starts at 1 because the formula is infinite at 0.
TEST(LensProfile, EntriesAreTheLogOfTheSineToSixDecimals) {
  for (int v = 1; v < 160; ++v) {
    const long double exact = -std::log(std::sin(v * std::numbers::pi_v<long double> / 320));
    // Entry 98 is stored one unit in the sixth decimal high.
    const long double allowed = v == 98 ? 1.0e-6L : 0.5e-6L;
    // The extra 1e-7 leaves room for the rounding of a six-decimal value to a float.
    EXPECT_NEAR(lens_profile[v], exact, allowed + 1e-7L) << "entry " << v;
  }
}

struct ScaleRow {
  double k;
  int v;
  double scale;
  double tolerance;  // half a unit in the last digit given
};

// The expected figures are e to the power k * profile: for k = 0.6 and v = 1, 0.6 * 4.623607 =
// 2.774 and e^2.774 = 16.03. A positive k gives scales above 1 and a negative k scales below 1.
TEST(LensScales, ForThePinchAndTheBulge) {
  const ScaleRow rows[] = {{0.6, 1, 16.03, 0.005},  {0.6, 10, 4.03, 0.005}, {0.6, 80, 1.23, 0.005},
                           {0.6, 159, 1.0, 0.05},   {-2, 10, 0.0096, 0.00005}, {-2, 80, 0.5, 0.05},
                           {-2, 120, 0.854, 0.0005}};
  for (const ScaleRow& row : rows) {
    build_lens_scales(row.k);
    EXPECT_NEAR(lens_scales[row.v], row.scale, row.tolerance) << "k " << row.k << " v " << row.v;
  }
  // With k = 0 the exponent vanishes, so every entry, 0 included, must be exactly 1 and not merely
  // close.
  build_lens_scales(0);
  for (int v = 0; v < 160; ++v) EXPECT_EQ(lens_scales[v], 1.0f);
}

TEST(LensPower, PulsesBetweenPinchAndBulge) {
  // The single-precision 0.1 is a little above a tenth.
  EXPECT_NEAR(static_cast<double>(lens_power(0)), 0.6, 1e-7);
  EXPECT_NEAR(static_cast<double>(lens_power(30)), -2.0, 1e-6);
  EXPECT_NEAR(static_cast<double>(lens_power(60)), 0.6, 1e-6);
  // Both start outside the range of the power, so the first tick replaces them.
  long double lowest = 1, highest = -3;
  int pinching = 0;
  for (int32_t t = 0; t < 6000; ++t) {
    const long double k = lens_power(t);
    lowest = std::min(lowest, k);
    highest = std::max(highest, k);
    pinching += k >= 0;
  }
  EXPECT_NEAR(static_cast<double>(lowest), -2.0, 1e-6);
  EXPECT_NEAR(static_cast<double>(highest), 0.6, 1e-6);
  EXPECT_NEAR(pinching / 6000.0, 2.0 / 3.0, 0.01);
}

// The fixture is built anew for each test, so the distance field in buffer_c is fresh even after a
// test has overwritten it. picture_ must stay declared before harness_, which is given its
// address.
class LensScene : public ::testing::Test {
 protected:
  LensScene() : picture_(checker_gradient_picture()), harness_(&picture_) { build_lens_distances(); }
  std::vector<uint8_t> picture_;
  SceneHarness harness_;
};

struct DistancePoint {
  int x, y;
  uint8_t value;
};

TEST_F(LensScene, DistanceField) {
  const DistancePoint points[] = {
      {160, 100, 255},  // the centre
      {161, 100, 0},    // distance 1
      {162, 100, 1},   {319, 100, 158}, {0, 100, 0},  // (0, 100) lies on the rim: q = 25600
      {160, 38, 98},    // 62 * 1.6 = 99.2
      {160, 1, 157},    // 99 * 1.6 = 158.4
      {160, 0, 0},     {0, 0, 0},       {300, 30, 0}};
  for (const DistancePoint& p : points)
    EXPECT_EQ(buffer_c[p.y * 320 + p.x], p.value) << "(" << p.x << ", " << p.y << ")";
  // Values below 160 can index the scales directly; only the centre's 255 cannot.
  for (int p = 0; p < 64000; ++p) ASSERT_TRUE(buffer_c[p] < 160 || p == 100 * 320 + 160) << p;
}

// The field worked out in integers is the rule's, in extended precision, at
// every pixel.
TEST_F(LensScene, DistanceFieldEqualsThePlainRuleEverywhere) {
  const std::vector<uint8_t> fast(buffer_c, buffer_c + 64000);
  // 0xEE (238) is not a value the field can hold, so a pixel the plain routine failed to write
  // would show up as a difference.
  std::fill(buffer_c, buffer_c + 64000, 0xEE);
  build_lens_distances_plain();
  EXPECT_EQ(0, std::memcmp(fast.data(), buffer_c, 64000));
}

TEST_F(LensScene, WithoutPowerTheBandIsThePicture) {
  build_lens_scales(0);
  draw_lens_band();
  EXPECT_EQ(0, std::memcmp(back_buffer + kBandOffset, scene_picture + kBandOffset, kBandBytes));
}

TEST_F(LensScene, UnlensedPixelsAndTheCentreShowThePictureInPlace) {
  for (const double k : {-2.0, -0.7, 0.3, 0.6}) {
    build_lens_scales(k);
    draw_lens_band();
    for (int p = kBandOffset; p < kBandOffset + kBandBytes; ++p) {
      // Neither value stands for a displaced pixel: 0 is outside the lens or next to its centre,
      // 255 the centre itself.
      if (buffer_c[p] == 0 || buffer_c[p] == 255) {
        ASSERT_EQ(back_buffer[p], scene_picture[p]) << p;
      }
    }
  }
}

TEST_F(LensScene, SamplesStayInsideThePictureForEveryPower) {
  // Every power the clock can give: positions computed independently of the
  // frame routines, in columns 1..319 and rows 13..186.
  int lowest_row = 200, highest_row = -1, lowest_column = 320, highest_column = -1;
  for (int step = 0; step <= 520; ++step) {
    // 520 steps of 0.005 span 2.6, from -2.0 up to 0.6, both ends included.
    const double k = -2.0 + step * 0.005;
    build_lens_scales(k);
    for (int y = -85; y <= 84; ++y) {
      for (int x = -160; x <= 159; ++x) {
        const uint8_t v = buffer_c[(100 + y) * 320 + 160 + x];
        if (v == 0 || v == 255) continue;
        const double s = lens_scales[v];
        // The offset from the centre is scaled, then rounded: at k = 0.6 the pixel (162, 100) has
        // v = 1, so 2 * 16.03 rounds to 32 and it samples column 192.
        const int row = 100 + static_cast<int>(std::nearbyint(y * s));
        const int column = 160 + static_cast<int>(std::nearbyint(x * s));
        lowest_row = std::min(lowest_row, row);
        highest_row = std::max(highest_row, row);
        lowest_column = std::min(lowest_column, column);
        highest_column = std::max(highest_column, column);
      }
    }
  }
  // The loop covers rows 15 to 184, so these limits let a sample come from up to two rows outside
  // it.
  EXPECT_GE(lowest_row, 13);
  EXPECT_LE(highest_row, 186);
  EXPECT_GE(lowest_column, 1);
  EXPECT_LE(highest_column, 319);
  std::printf("lens samples: rows %d..%d, columns %d..%d\n", lowest_row, highest_row, lowest_column,
              highest_column);
}

TEST_F(LensScene, FastBandMatchesThePlainOneAtEveryTickOfTheScene) {
  std::vector<uint8_t> expected(kBandBytes);
  for (int32_t t = 3585; t <= 4353; ++t) {
    build_lens_scales(lens_power(t));
    draw_lens_band_plain();
    std::memcpy(expected.data(), back_buffer + kBandOffset, kBandBytes);
    // Both routines draw into back_buffer; clearing it keeps the plain result from passing as the
    // fast one's.
    std::memset(back_buffer, 0, 64000);
    draw_lens_band();
    ASSERT_EQ(0, std::memcmp(expected.data(), back_buffer + kBandOffset, kBandBytes)) << "tick " << t;
  }
}

// The level each frame of the scene should show, from the stretches.
int expected_level(int32_t t) {
  struct Flash {
    int32_t first, end;
  };
  // Each end is exclusive, and a flash counts down to 1 on its last tick: 3616 gives 3639 - 3616 =
  // 23, and 3638 gives 1.
  const Flash flashes[] = {{3616, 3639}, {3781, 3811}, {3915, 3945}, {4049, 4079}, {4201, 4231}};
  // The fade climbs one level a tick from at most 31 below zero: tick 3590 gives -25, tick 3614
  // gives -1.
  if (t < 3615) return std::max(t - 3615, -31);
  for (const Flash& f : flashes)
    if (t >= f.first && t < f.end) return std::min(f.end - t, 31);
  return 0;
}

TEST_F(LensScene, FadesInAndFlashesAtTheirTicks) {
  // The checks below want zeros above and below the band, so nothing may be left there from before
  // the run.
  std::memset(screen, 0, 64000);
  int64_t frames = 0;
  harness_.set_ticks(3590);
  harness_.on_frame = [&](const OfflineFrame& frame) {
    ++frames;
    // A failed ASSERT here leaves only the lambda, so the scene still runs to its end.
    ASSERT_EQ(brightness_level(*frame.dac), expected_level(frame.ticks)) << "tick " << frame.ticks;
    for (int p = 0; p < kBandOffset; ++p) ASSERT_EQ(frame.screen[p], 0);
    for (int p = kBandOffset + kBandBytes; p < 64000; ++p) ASSERT_EQ(frame.screen[p], 0);
  };
  harness_.run(lens_scene);
  EXPECT_EQ(frames, 4352 - 3590 + 1);
  EXPECT_EQ(brightness_level(harness_.backend().dac()), 0);
  // The second flash starts almost white.
  EXPECT_EQ(expected_level(3781), 30);
}

TEST_F(LensScene, ShowsTheFrameOfItsTick) {
  harness_.set_ticks(3700);
  std::vector<uint8_t> shown;
  harness_.on_frame = [&](const OfflineFrame& frame) {
    if (frame.ticks == 3745) shown.assign(frame.screen + kBandOffset, frame.screen + kBandOffset + kBandBytes);
  };
  harness_.run(lens_scene);
  // If tick 3745 was never shown, the vector is empty and the comparison below would read past it,
  // so the test stops here.
  ASSERT_EQ(shown.size(), static_cast<size_t>(kBandBytes));
  // The run went on past tick 3745, so its scales have to be built again before the plain routine
  // draws the reference.
  build_lens_scales(lens_power(3745));
  draw_lens_band_plain();
  EXPECT_EQ(0, std::memcmp(shown.data(), back_buffer + kBandOffset, kBandBytes));
}

struct LateEntry {
  int32_t start;
  int64_t frames;
};

// Entered after its time, the scene still draws 12 frames, one for each stretch: the fade, five
// pairs of hold and flash, and a last hold. Entered at 3615 it draws one frame a tick through
// 4352, 738 in all.
TEST_F(LensScene, EachStretchDrawsAtLeastOneFrame) {
  // Entered at 3615 the fade draws one frame; the first hold then also draws
  // one, and the first flash runs 3617..3638.
  const LateEntry entries[] = {{3615, 4352 - 3615 + 1}, {4352, 12}, {6000, 12}};
  for (const LateEntry& entry : entries) {
    harness_.set_ticks(entry.start);
    harness_.on_frame = nullptr;
    EXPECT_EQ(harness_.run(lens_scene), entry.frames) << "entered at " << entry.start;
    EXPECT_EQ(brightness_level(harness_.backend().dac()), 0);
  }
}

}  // namespace
