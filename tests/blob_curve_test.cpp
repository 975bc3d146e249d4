// The blob curve: its palette and sprite tables, the stamping and smoothing
// (plain and fast forms alike), the curve's geometry, and the scene's frames.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "frame/shared.h"
#include "scenes/opening/blob_constants.h"
#include "scenes/opening/blob_curve.h"
#include "scenes/opening/blob_curve_plain.h"
#include "scenes/opening/blob_palette.h"
#include "scenes/opening/blob_points.h"
#include "scenes/opening/blob_sprite.h"
#include "support/harness.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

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
  port_write(kDacWriteIndexPort, 64);
  for (int c = 0; c < 3; ++c) port_write(kDacDataPort, 17);
  upload_blob_palette();
  const Dac& dac = harness.backend().dac();
  EXPECT_EQ(0, std::memcmp(dac.colours.data(), &blob_palette.rgb[0][0], 192));
  EXPECT_EQ(dac.colours[64 * 3], 17);
}

TEST(BlobSprite, RowsAndRings) {
  const uint8_t middle[kSpriteSize] = {4, 4, 4, 6, 6, 8, 8, 8, 6, 6, 4, 4, 4};
  const uint8_t top[kSpriteSize] = {0, 0, 0, 0, 0, 4, 4, 4, 0, 0, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(blob_sprite.value[6], middle, kSpriteSize));
  EXPECT_EQ(0, std::memcmp(blob_sprite.value[0], top, kSpriteSize));
  EXPECT_EQ(0, std::memcmp(blob_sprite.value[12], top, kSpriteSize));
  int count[9] = {};
  for (const auto& row : blob_sprite.value)
    for (uint8_t v : row) ++count[v];
  EXPECT_EQ(count[8], 5);   // r <= 1: the centre and its four neighbours
  EXPECT_EQ(count[6], 32);  // 1 < r <= 10
  EXPECT_EQ(count[4], 84);  // 10 < r <= 37
}

TEST(BlobConstants, BitPatternsAreTheNearestFloats) {
  EXPECT_EQ(blob::kTimeScale, static_cast<float>(2 * kPi / 2500));
  EXPECT_EQ(blob::kInvTwoPi, static_cast<float>(1 / (2 * kPi)));
  EXPECT_EQ(blob::kParameterStep, static_cast<float>(12 * kPi / 799));
  EXPECT_EQ(blob::kRotationRate, static_cast<float>(2 * kPi / 1000));
}

// Points back_buffer and screen at frames of the test's own, restoring them.
class OwnFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_back_ = back_buffer;
    saved_screen_ = screen;
    back_.assign(65536, 0);
    out_.assign(kFrameBytes, 0xAA);
    back_buffer = back_.data();
    screen = out_.data();
  }
  void TearDown() override {
    back_buffer = saved_back_;
    screen = saved_screen_;
  }
  int back(int x, int y) const { return back_[y * kScreenWidth + x]; }
  int out(int x, int y) const { return out_[y * kScreenWidth + x]; }
  int back_sum() const {
    int s = 0;
    for (uint8_t v : back_) s += v;
    return s;
  }
  std::vector<uint8_t> back_, out_;
  uint8_t* saved_back_ = nullptr;
  uint8_t* saved_screen_ = nullptr;
};

struct Stamper {
  const char* name;
  void (*stamp)(int32_t, int32_t);
  void (*smooth)();
};
const Stamper kStampers[] = {{"plain", stamp_sprite_plain, smooth_to_screen_plain},
                             {"fast", stamp_sprite, smooth_to_screen}};

class BlobStamping : public OwnFrames, public ::testing::WithParamInterface<Stamper> {};

TEST_P(BlobStamping, CornersAtTheLimitsAreDrawnOnePastAreDropped) {
  const int sprite_total = 5 * 8 + 32 * 6 + 84 * 4;
  GetParam().stamp(307, 187);
  EXPECT_EQ(back(319, 199), 0);  // the sprite corner is outside the disc
  EXPECT_EQ(back(313, 199), 4);  // its bottom row reaches the last frame row
  EXPECT_EQ(back(319, 193), 4);  // its right column reaches the last frame column
  EXPECT_EQ(back(313, 193), 8);
  EXPECT_EQ(back_sum(), sprite_total);
  struct Corner {
    int x, y;
  };
  for (Corner c : {Corner{308, 0}, Corner{0, 188}, Corner{-1, 0}, Corner{0, -1},
                   Corner{INT32_MAX, 0}, Corner{0, INT32_MIN}}) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    GetParam().stamp(c.x, c.y);
    EXPECT_EQ(back_sum(), sprite_total);
  }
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
  std::fill(back_.begin(), back_.begin() + kFrameBytes, 63);
  GetParam().smooth();
  for (int y = 1; y < 199; ++y) ASSERT_EQ(out(160, y), 62) << y;
  EXPECT_EQ(out(319, 198), 62);
}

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

INSTANTIATE_TEST_SUITE_P(Forms, BlobStamping, ::testing::ValuesIn(kStampers),
                         [](const auto& info) { return std::string(info.param.name); });

class BlobFastForms : public OwnFrames {};

TEST_F(BlobFastForms, SmoothingMatchesPlainOnAnyBytesUpTo63) {
  std::mt19937 rng(7);
  std::vector<uint8_t> plain(kFrameBytes);
  for (int round = 0; round < 4; ++round) {
    for (int p = 0; p < kFrameBytes; ++p) back_[p] = static_cast<uint8_t>(rng() % 64);
    smooth_to_screen_plain();
    plain = out_;
    std::fill(out_.begin(), out_.end(), 0xAA);
    smooth_to_screen();
    ASSERT_EQ(plain, out_);
  }
}

TEST_F(BlobFastForms, FramesMatchPlainOverTheWholeScene) {
  std::vector<uint8_t> plain(kFrameBytes);
  for (int32_t t = 888; t <= 1777; ++t) {
    draw_blob_frame_plain(t, t + (t & 1));
    plain = out_;
    draw_blob_frame(t, t + (t & 1));
    ASSERT_EQ(plain, out_) << "tick " << t;
    ASSERT_EQ(back_sum(), 0) << "back_buffer not cleared, tick " << t;
  }
}

TEST(BlobCurve, ShapeAtTickZeroIsAVerticalSegment) {
  build_curve_points(0);
  for (const CurvePoint& p : curve_points) ASSERT_EQ(p.x, 0.0f);
  EXPECT_FLOAT_EQ(curve_points[0].y, 40.0f);  // 40 (sin 0 + cos 0)
}

TEST(BlobCurve, ShapeFollowsItsFormula) {
  // A is about T / 2500; B = sin(t), C = sin(2t) with t = 2 pi T / 2500.
  const int32_t t = 1200;
  build_curve_points(t);
  const double time = t * 2 * kPi / 2500, a = time / (2 * kPi), b = std::sin(time),
               c = std::sin(2 * time);
  for (int i : {0, 1, 100, 400, 799}) {
    const double u = i * 12 * kPi / 799;
    SCOPED_TRACE(i);
    EXPECT_NEAR(curve_points[i].x, 60 * std::sin(u * a), 2e-4);
    EXPECT_NEAR(curve_points[i].y, 40 * (std::sin(u * b) + std::cos(u * c)), 2e-4);
  }
}

TEST(BlobCurve, StepwiseWavesMatchDirectSinesToTheLastFloatBit) {
  // The waves are turned on step by step; taking each sine directly, in
  // extended precision with u summed as the parameter runs, must give the
  // same floats, give or take one unit in the last place.
  int exact = 0, total = 0;
  for (int32_t t = 888; t <= 1776; t += 47) {
    build_curve_points(t);
    const long double time = static_cast<long double>(t) * blob::kTimeScale;
    const float a = static_cast<float>(time * blob::kInvTwoPi);
    const float c = static_cast<float>(sinl(2.0f * time));
    const float b = static_cast<float>(sinl(time));
    long double u = 0;
    for (int i = 0; i < kCurvePoints; ++i) {
      const float x = static_cast<float>(60.0f * sinl(u * a));
      const float y = static_cast<float>(40.0f * (sinl(u * b) + cosl(u * c)));
      for (auto [got, want] : {std::pair{curve_points[i].x, x}, std::pair{curve_points[i].y, y}}) {
        ASSERT_LE(std::fabs(got - want), std::fabs(std::nextafter(want, 1e9f) - want))
            << "tick " << t << " point " << i;
        exact += got == want;
        ++total;
      }
      u += blob::kParameterStep;
    }
  }
  EXPECT_GT(exact, total * 999 / 1000);
}

// The double-precision curve gives the extended form's floats at every tick
// the scene can show, with margins, and at ticks far from it (a late entry).
TEST(BlobCurve, DoubleCurveEqualsTheExtendedFormAtEveryTick) {
  std::vector<int32_t> all;
  for (int32_t t = -200; t <= 4000; ++t) all.push_back(t);
  for (int32_t t : {12345, 99999, (1 << 29) - 1, 1 << 29, INT32_MAX, INT32_MIN}) all.push_back(t);
  std::vector<CurvePoint> fast(kCurvePoints);
  for (int32_t t : all) {
    build_curve_points(t);
    std::copy(curve_points, curve_points + kCurvePoints, fast.begin());
    build_curve_points_extended(t);
    for (int i = 0; i < kCurvePoints; ++i) {
      ASSERT_EQ(std::bit_cast<uint64_t>(fast[i]), std::bit_cast<uint64_t>(curve_points[i]))
          << "tick " << t << " point " << i;
    }
  }
}

// The point forms give the same floats and the same answer: for waves as the
// curve has them at a table of ticks, and for waves that put single points on
// a float midpoint (not safe), at zero, below the normal floats, on a binade's
// bottom, or just clear of a midpoint, at the first and last points, and at
// point 0, which is fixed and never checked.
TEST(BlobCurve, PointFormsAgreeOnTheirFloatsAndTheirAnswer) {
  struct Waves {
    alignas(16) double sine_x[kCurvePoints], sine_b[kCurvePoints], cosine_c[kCurvePoints];
  };
  static Waves w;
  const auto at_tick = [](int32_t t) {
    const double time = t * static_cast<double>(blob::kTimeScale), du = blob::kParameterStep;
    for (int i = 0; i < kCurvePoints; ++i) {
      w.sine_x[i] = std::sin(i * du * time / (2 * kPi));
      w.sine_b[i] = std::sin(i * du * std::sin(time));
      w.cosine_c[i] = std::cos(i * du * std::sin(2 * time));
    }
  };
  // A float midpoint, as a sine that 60 times lands within rounding of it.
  const double midpoint = (static_cast<double>(0.7f) + std::nextafter(0.7f, 1.0f)) / 2;
  struct Edit {
    int point;
    double sine_x;
    bool expect_safe;
  };
  const Edit edits[] = {
      {-1, 0, true},                    // the waves as they are
      {1, midpoint / 60, false},        // the first checked point
      {kCurvePoints - 1, midpoint / 60, false},
      {0, midpoint / 60, true},         // point 0 is not checked
      {400, 0.0, false},                // zero is refused
      {401, 1e-300, false},             // below the normal floats
      {402, -midpoint / 60, false},
      {403, 32.0 / 60, true},           // 32: a power of two, a binade's bottom
      {404, (midpoint + 1e-9) / 60, true},
  };
  for (int32_t t : {1, 888, 1300, 1777, 4000, -77}) {
    at_tick(t);
    const bool unedited = curve_points_from_waves_scalar(w.sine_x, w.sine_b, w.cosine_c);
    for (const Edit& e : edits) {
      SCOPED_TRACE(testing::Message() << "tick " << t << ", point " << e.point);
      at_tick(t);
      if (e.point >= 0) {
        w.sine_x[e.point] = e.sine_x;
        w.sine_b[e.point] = 0.25;  // y = 40 (0.25 + 0.5) = 30, exact
        w.cosine_c[e.point] = 0.5;
      }
      const bool scalar = curve_points_from_waves_scalar(w.sine_x, w.sine_b, w.cosine_c);
      const std::vector<CurvePoint> scalar_points(curve_points, curve_points + kCurvePoints);
      std::fill(curve_points, curve_points + kCurvePoints, CurvePoint{-1.0f, -1.0f});
      const bool chosen = curve_points_from_waves(w.sine_x, w.sine_b, w.cosine_c);
      EXPECT_EQ(chosen, scalar);
      // Each edit does what it is meant to: an unsafe point makes the answer
      // false, a safe one leaves it as the unedited waves have it.
      EXPECT_EQ(scalar, e.expect_safe && unedited);
      for (int i = 0; i < kCurvePoints; ++i) {
        ASSERT_EQ(std::bit_cast<uint64_t>(scalar_points[i]), std::bit_cast<uint64_t>(curve_points[i]))
            << "point " << i;
      }
    }
  }
}

// The double-precision rotation gives the extended rule's floats: for the
// scene's curves at their own and the next tick's angle, and for points and
// angles of every size, those near zero and near rounding boundaries among them.
TEST(BlobCurve, DoubleRotationEqualsTheExtendedRule) {
  std::vector<CurvePoint> shape(kCurvePoints), fast(kCurvePoints);
  const auto compare = [&](int32_t t_angle, const char* what) {
    std::copy(shape.begin(), shape.end(), curve_points);
    rotate_points(t_angle);
    std::copy(curve_points, curve_points + kCurvePoints, fast.begin());
    std::copy(shape.begin(), shape.end(), curve_points);
    rotate_points_plain(static_cast<long double>(t_angle) * blob::kRotationRate);
    for (int i = 0; i < kCurvePoints; ++i) {
      ASSERT_EQ(std::bit_cast<uint64_t>(fast[i]), std::bit_cast<uint64_t>(curve_points[i]))
          << what << ", angle tick " << t_angle << " point " << i;
    }
  };
  for (int32_t t = 800; t <= 1900; ++t) {
    build_curve_points_extended(t);
    std::copy(curve_points, curve_points + kCurvePoints, shape.begin());
    compare(t, "scene curve");
    compare(t + 1, "scene curve");
  }
  std::mt19937 rng(2026);
  for (int round = 0; round < 400; ++round) {
    for (CurvePoint& p : shape) {
      // Sizes from 2^-40 to 2^7, either sign, and now and then exact zeros
      // and small integers.
      const auto value = [&] {
        const uint32_t kind = rng() % 16;
        if (kind == 0) return 0.0f;
        if (kind == 1) return static_cast<float>(static_cast<int>(rng() % 201) - 100);
        const float magnitude = std::ldexp(static_cast<float>(rng() % (1u << 24)) / (1u << 24) + 0.5f,
                                           static_cast<int>(rng() % 48) - 40);
        return (rng() & 1) ? magnitude : -magnitude;
      };
      p = {value(), value()};
    }
    const int32_t t_angle = round < 8 ? round * 125 : static_cast<int32_t>(rng() % 200000) - 100000;
    compare(t_angle, "random points");
  }
}

TEST(BlobCurve, GrowingAngleTurnsClockwiseOnScreen) {
  // A quarter turn, as an angle and as the turn of tick 250 (1000 a turn).
  for (int form = 0; form < 2; ++form) {
    curve_points[0] = {10.0f, 0.0f};   // right of the centre
    curve_points[1] = {0.0f, -10.0f};  // above it (rows grow downward)
    if (form == 0) {
      rotate_points_plain(kPi / 2);
    } else {
      rotate_points(250);
    }
    EXPECT_NEAR(curve_points[0].x, 0.0f, 1e-5) << form;
    EXPECT_NEAR(curve_points[0].y, 10.0f, 1e-5) << form;  // right went to below
    EXPECT_NEAR(curve_points[1].x, 10.0f, 1e-5) << form;  // top went to right
    EXPECT_NEAR(curve_points[1].y, 0.0f, 1e-5) << form;
  }
}

TEST(BlobScene, DrawsEveryTickFrom888To1776ThenReturns) {
  std::vector<uint8_t> picture(kFrameBytes, 0);
  SceneHarness harness(&picture);
  std::memset(screen, 5, kFrameBytes);  // the last title card, say
  harness.set_ticks(888);
  std::vector<int32_t> seen;
  std::vector<std::vector<uint8_t>> kept;
  harness.on_frame = [&](const OfflineFrame& f) {
    seen.push_back(f.ticks);
    if (f.ticks % 111 == 0 || f.ticks == 1776) kept.emplace_back(f.screen, f.screen + kFrameBytes);
    ASSERT_EQ(f.screen[0], 5);
    ASSERT_EQ(f.screen[199 * 320 + 319], 5);
  };
  EXPECT_EQ(harness.run(blob_curve_scene), 1776 - 888 + 1);
  ASSERT_EQ(seen.front(), 888);
  ASSERT_EQ(seen.back(), 1776);
  for (uint32_t p = 0; p < kFrameBytes; ++p) ASSERT_EQ(back_buffer[p], 0) << p;
  // The frames kept are the plain form's frames at their ticks.
  std::vector<uint8_t> own_back(65536, 0), own_screen(kFrameBytes, 5);
  uint8_t* const scene_back = back_buffer;
  uint8_t* const scene_screen = screen;
  back_buffer = own_back.data();
  screen = own_screen.data();
  size_t k = 0;
  for (int32_t t : seen) {
    if (!(t % 111 == 0 || t == 1776)) continue;
    draw_blob_frame_plain(t, t);
    EXPECT_EQ(own_screen, kept[k]) << "tick " << t;
    ++k;
  }
  back_buffer = scene_back;
  screen = scene_screen;
  EXPECT_EQ(k, kept.size());
}

TEST(BlobScene, LateEntryStillDrawsOneFrame) {
  std::vector<uint8_t> picture(kFrameBytes, 0);
  SceneHarness harness(&picture);
  for (int32_t start : {1777, 5000, INT32_MAX - 1}) {
    SCOPED_TRACE(start);
    harness.set_ticks(start);
    int lit = 0;
    harness.on_frame = [&](const OfflineFrame& f) {
      for (int p = 0; p < kFrameBytes; ++p) lit += f.screen[p] != 0;
    };
    EXPECT_EQ(harness.run(blob_curve_scene), 1);
    EXPECT_GT(lit, 1000);
  }
}

TEST(BlobScene, EscapeEndsIt) {
  std::vector<uint8_t> picture(kFrameBytes, 0);
  SceneHarness harness(&picture);
  harness.set_ticks(900);
  harness.backend().press_escape_at_frame(harness.backend().frames_completed() + 2);
  harness.run(blob_curve_scene);
  EXPECT_TRUE(harness.escaped());
}

}  // namespace
