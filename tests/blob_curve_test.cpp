// The blob curve: the curve's geometry (its waves, points and rotation in
// each form against the extended rule) and the scene's frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "frame/shared.h"
#include "scenes/opening/blob_constants.h"
#include "scenes/opening/blob_curve.h"
#include "scenes/opening/blob_curve_plain.h"
#include "scenes/opening/blob_points.h"
#include "support/harness.h"
#include "support/own_buffers.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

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
  // The frames kept are the plain form's frames at their ticks, drawn on
  // frames of the test's own (the harness's buffers come back after).
  OwnBuffers own;
  std::fill(own.screen.begin(), own.screen.end(), 5);
  size_t k = 0;
  for (int32_t t : seen) {
    if (!(t % 111 == 0 || t == 1776)) continue;
    draw_blob_frame_plain(t, t);
    EXPECT_EQ(own.screen, kept[k]) << "tick " << t;
    ++k;
  }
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
