// The warp's border samples are rounded toward zero. Where the platform
// cannot change the rounding mode the same bits come from round-to-nearest
// steps; where it can, the two are compared bit for bit. Frames take them in
// doubles, held here to both.
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "frame/shared.h"
#include "scenes/middle/toward_zero.h"
#include "scenes/middle/warp.h"

namespace {

template <typename F>
auto in_toward_zero_mode(F f) {
  int saved = std::fegetround();
  std::fesetround(FE_TOWARDZERO);
  auto result = f();
  std::fesetround(saved);
  return result;
}

// Where the unit has no rounding modes there is nothing to compare with: the
// emulated form is the only one (and the browser test compares its frames).
bool unit_has_toward_zero() {
  int saved = std::fegetround();
  bool ok = std::fesetround(FE_TOWARDZERO) == 0 && std::fegetround() == FE_TOWARDZERO;
  std::fesetround(saved);
  return ok;
}

bool same_bits(long double a, long double b) {
  // Compare the value bits only (x87 extended precision pads 80 bits to 128).
  return std::memcmp(&a, &b, sizeof(long double) == 16 && LDBL_MANT_DIG == 64 ? 10 : sizeof a) == 0;
}

TEST(TowardZero, EveryOperationMatchesTheUnitsOwnMode) {
  if (!unit_has_toward_zero()) GTEST_SKIP() << "no rounding modes on this platform";
  std::mt19937_64 rng(20261222);
  std::uniform_real_distribution<double> wide(-400.0, 400.0);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < 200000; ++i) {
    volatile long double a = static_cast<long double>(wide(rng)) / 3.0L;
    volatile long double b = static_cast<long double>(unit(rng)) * 7.0L - 1.0L;
    long double hw_add = in_toward_zero_mode([&] { return a + b; });
    long double hw_sub = in_toward_zero_mode([&] { return a - b; });
    long double hw_mul = in_toward_zero_mode([&] { return a * b; });
    volatile float fa = static_cast<float>(wide(rng)), fb = static_cast<float>(unit(rng) * 300 + 1);
    float hw_div = in_toward_zero_mode([&] { return fa / fb; });
    ASSERT_TRUE(same_bits(toward_zero::add(a, b), hw_add)) << i;
    ASSERT_TRUE(same_bits(toward_zero::sub(a, b), hw_sub)) << i;
    ASSERT_TRUE(same_bits(toward_zero::mul(a, b), hw_mul)) << i;
    long double product = a * b;  // nearest, then narrowed toward zero
    float narrowed_hw = in_toward_zero_mode([&] { volatile long double p = product; return static_cast<float>(p); });
    ASSERT_EQ(toward_zero::to_float(product), narrowed_hw) << i;
    ASSERT_EQ(toward_zero::div(fa, fb), hw_div) << i;
  }
}

// The double form equals the rule, emulated everywhere and in the unit's own
// mode where it has one (the form frames use there), for every tick of the scene
// with a hundred either side and a few far past it (a late entry).
TEST(TowardZero, TheWarpsSamplesAgreeForEveryTickOfTheScene) {
  const bool unit = unit_has_toward_zero();
  std::vector<WarpPoint> fast(320), plain(320), emulated(320);
  std::vector<int32_t> all;
  for (int32_t t = 1677; t <= 2756; ++t) all.push_back(t);
  for (int32_t t : {4000, 12000, 123456789, INT32_MAX}) all.push_back(t);
  for (int32_t t : all) {
    ticks.store(t);
    animate_warp_points();
    struct Edge { int first, count, n; };
    for (Edge e : {Edge{0, 4, 320}, Edge{3, 3, 200}, Edge{5, 4, 320}, Edge{8, 3, 200}}) {
      sample_polyline_doubles(&warp_points[e.first], e.count, e.n, fast.data());
      sample_polyline_emulated(&warp_points[e.first], e.count, e.n, emulated.data());
      ASSERT_EQ(0, std::memcmp(fast.data(), emulated.data(), sizeof(WarpPoint) * e.n))
          << "emulated, tick " << t << ", edge from point " << e.first;
      if (unit) {
        sample_polyline(&warp_points[e.first], e.count, e.n, plain.data());
        ASSERT_EQ(0, std::memcmp(fast.data(), plain.data(), sizeof(WarpPoint) * e.n))
            << "unit, tick " << t << ", edge from point " << e.first;
      }
    }
  }
  EXPECT_EQ(std::fegetround(), FE_TONEAREST);
}

// Polylines of every kind: coordinates of very different sizes (so that b - a
// or (b - a) f is not exact in a double and the emulated form takes over),
// points that repeat, and small integers, whose samples often land on floats.
TEST(TowardZero, DoubleSamplesEqualTheRuleOnAnyPolyline) {
  const bool unit = unit_has_toward_zero();
  std::mt19937 rng(1999);
  const auto coordinate = [&rng] {
    switch (rng() % 4) {
      case 0: return static_cast<float>(rng() % 321);
      case 1: return std::ldexp(static_cast<float>(rng() % (1u << 24)), static_cast<int>(rng() % 60) - 70);
      default: return static_cast<float>(static_cast<double>(rng()) / 4294967296.0 * 360.0 - 20.0);
    }
  };
  std::vector<WarpPoint> fast(320), plain(320), emulated(320);
  for (int round = 0; round < 3000; ++round) {
    const int count = 2 + static_cast<int>(rng() % 3);
    const int n = 2 + static_cast<int>(rng() % 319);
    WarpPoint points[4];
    for (WarpPoint& p : points) p = {coordinate(), coordinate()};
    if (round % 5 == 0) points[1] = points[0];
    sample_polyline_doubles(points, count, n, fast.data());
    sample_polyline_emulated(points, count, n, emulated.data());
    ASSERT_EQ(0, std::memcmp(fast.data(), emulated.data(), sizeof(WarpPoint) * n)) << "round " << round;
    if (unit) {
      sample_polyline(points, count, n, plain.data());
      ASSERT_EQ(0, std::memcmp(fast.data(), plain.data(), sizeof(WarpPoint) * n)) << "round " << round;
    }
  }
}

}  // namespace
