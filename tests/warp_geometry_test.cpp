// The patch warp's geometry: its constants, the border points' paths, the
// polyline sampling in round-toward-zero arithmetic and the four edges.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <numbers>
#include <vector>

#include "frame/shared.h"
#include "scenes/middle/warp.h"
#include "scenes/middle/warp_constants.h"
#include "scenes/middle/warp_plain.h"
#include "warp_fixtures.h"

namespace {

constexpr double kPi = std::numbers::pi;

using warp_fixtures::Box;
using warp_fixtures::kPointBoxes;
using warp_fixtures::warp_at;

TEST(WarpConstants, BitPatternsAreTheNearestFloats) {
  EXPECT_EQ(warp::kTickToAngle, static_cast<float>(kPi / 40));
  EXPECT_EQ(warp::kPi, static_cast<float>(kPi));
  EXPECT_EQ(warp::kFifth, 0.2f);
  EXPECT_EQ(warp::kThird, static_cast<float>(1.0 / 3));
  EXPECT_EQ(warp::kOnePointThree, 1.3f);
  EXPECT_EQ(warp::kOnePointSeven, 1.7f);
  EXPECT_EQ(warp::kTenNineteenths, static_cast<float>(10.0 / 19));
  EXPECT_EQ(warp::kInv199, static_cast<float>(1.0 / 199));
  EXPECT_EQ(warp::kInv319, static_cast<float>(1.0 / 319));
}

TEST(WarpPoints, AtTickZero) {
  warp_at(0);
  struct Expect {
    int point;
    float x, y;
  };
  const Expect points[] = {{0, 0, 0},     {1, 126, 30},  {2, 213, 40},  {3, 319, 0},
                           {4, 319, 100}, {5, 319, 199}, {6, 213, 199}, {7, 126, 149},
                           {8, 80, 169},  {9, 20, 100},  {10, 0, 0}};
  for (const Expect& e : points) {
    SCOPED_TRACE(e.point);
    EXPECT_EQ(warp_points[e.point].x, e.x);
    EXPECT_EQ(warp_points[e.point].y, e.y);
  }
}

TEST(WarpPoints, StayInTheirBoxesAndMoveAtTheirRates) {
  float lo_x[11], hi_x[11];
  for (int p = 0; p < 11; ++p) lo_x[p] = 1e9f, hi_x[p] = -1e9f;
  for (int32_t t = 0; t < 20000; ++t) {
    ticks.store(t);
    animate_warp_points();
    for (const Box& b : kPointBoxes) {
      const WarpPoint& p = warp_points[b.point];
      ASSERT_TRUE(p.x >= b.x0 && p.x <= b.x1 && p.y >= b.y0 && p.y <= b.y1)
          << "point " << b.point << " at tick " << t << ": " << p.x << "," << p.y;
      lo_x[b.point] = std::min(lo_x[b.point], p.x);
      hi_x[b.point] = std::max(hi_x[b.point], p.x);
    }
  }
  // The animated points sweep (nearly) their whole range.
  for (int p : {1, 2, 4, 6, 7, 8, 9}) {
    const Box& b = kPointBoxes[p];
    EXPECT_LT(lo_x[p], b.x0 + 0.5f) << p;
    EXPECT_GT(hi_x[p], b.x1 - 0.5f) << p;
  }
  // Point 1's x follows cos(T pi 0.2) with T = ticks pi/40.
  ticks.store(77);
  animate_warp_points();
  EXPECT_NEAR(warp_points[1].x, 106 + 20 * std::cos(77 * kPi / 40 * kPi * 0.2), 1e-4);
  EXPECT_NEAR(warp_points[8].y, 169 + 15 * std::sin(77 * kPi / 40 * kPi / 3), 1e-4);
}

// The largest float f with f (n - 1) <= count - 1: the step rounded down.
float step_rounded_down(int count, int n) {
  float f = static_cast<float>(static_cast<double>(count - 1) / (n - 1));
  while (static_cast<double>(f) * (n - 1) > count - 1) f = std::nextafter(f, 0.0f);
  return f;
}

TEST(SamplePolyline, StepIsRoundedDownAndFirstSampleIsTheFirstPoint) {
  struct Case {
    int count, n;
  };
  for (Case c : {Case{4, 320}, Case{3, 200}}) {
    SCOPED_TRACE(c.count);
    std::vector<WarpPoint> line(c.count);
    for (int i = 0; i < c.count; ++i) line[i] = {static_cast<float>(i), 7.25f};
    std::vector<WarpPoint> out(c.n);
    sample_polyline(line.data(), c.count, c.n, out.data());
    EXPECT_EQ(out[0].x, 0.0f);
    EXPECT_EQ(out[0].y, 7.25f);
    EXPECT_EQ(out[1].x, step_rounded_down(c.count, c.n));
    EXPECT_LT(static_cast<double>(out[1].x) * (c.n - 1), c.count - 1);
    // The last sample falls just short of the last point, on the last segment.
    EXPECT_LT(out[c.n - 1].x, c.count - 1);
    EXPECT_GT(out[c.n - 1].x, c.count - 1 - 1e-4);
    for (int k = 1; k < c.n; ++k) ASSERT_LT(out[k - 1].x, out[k].x);
  }
}

TEST(SamplePolyline, ExactStepEndsOnTheLastPointWithoutReadingPastIt) {
  // 3 points, 3 samples: the step 1 is exact, so t reaches count - 1 = 2. The
  // points sit in a block of their own size so a read past them is caught
  // under the address sanitizer.
  auto line = std::make_unique<WarpPoint[]>(3);
  line[0] = {0, 0};
  line[1] = {10, 5};
  line[2] = {30, 5};
  WarpPoint out[3];
  sample_polyline(line.get(), 3, 3, out);
  EXPECT_EQ(out[0].x, 0);
  EXPECT_EQ(out[1].x, 10);
  EXPECT_EQ(out[2].x, 30);
  EXPECT_EQ(out[2].y, 5);
}

TEST(SamplePolyline, RoundsTowardZeroAndRestoresTheCallersMode) {
  // (2/3) rounds down under round-toward-zero and up under round-to-nearest.
  const WarpPoint line[2] = {{0, 0}, {2.0f / 3.0f * 3.0f, 0}};
  for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD}) {
    SCOPED_TRACE(mode);
    // WebAssembly has round-to-nearest only: the other modes cannot be the
    // caller's there, and the result must still be rounded toward zero.
    if (std::fesetround(mode) != 0 || std::fegetround() != mode) {
      ASSERT_NE(mode, FE_TONEAREST);
      std::fesetround(FE_TONEAREST);
      continue;
    }
    WarpPoint out[4];
    sample_polyline(line, 2, 4, out);
    EXPECT_EQ(std::fegetround(), mode);
    std::fesetround(FE_TONEAREST);
    EXPECT_EQ(out[1].x, step_rounded_down(2, 4) * 2.0f);
  }
}

TEST(WarpEdges, StartAtTheirFirstPointsAndRunTheRightWay) {
  warp_at(1900);
  EXPECT_EQ(edge_top[0].x, warp_points[0].x);
  EXPECT_EQ(edge_right[0].x, warp_points[3].x);
  EXPECT_EQ(edge_bottom[0].x, warp_points[5].x);
  EXPECT_EQ(edge_left[0].x, warp_points[8].x);
  EXPECT_EQ(edge_left[0].y, warp_points[8].y);
  EXPECT_NEAR(edge_top[319].x, 319, 1e-3);
  EXPECT_NEAR(edge_right[199].y, 199, 1e-3);
  EXPECT_NEAR(edge_bottom[319].x, warp_points[8].x, 1e-3);
  EXPECT_NEAR(edge_left[199].y, 0, 1e-3);
}
}  // namespace
