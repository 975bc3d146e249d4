// The warp's border samples are rounded toward zero. Where the platform
// cannot change the rounding mode the same bits come from round-to-nearest
// steps; here, where it can, the two are compared bit for bit.
#include <cfenv>
#include <cstring>
#include <random>

#include <gtest/gtest.h>

#include "driver/shared.h"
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

bool same_bits(long double a, long double b) {
  // Compare the 80 value bits of x87 extended precision (padding excluded).
  return std::memcmp(&a, &b, 10) == 0;
}

TEST(TowardZero, EveryOperationMatchesTheUnitsOwnMode) {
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

TEST(TowardZero, TheWarpsSamplesAgreeForEveryTickOfTheScene) {
  std::vector<WarpPoint> unit(320), emulated(320);
  for (int32_t t = 1700; t <= 2700; ++t) {
    ticks.store(t);
    animate_warp_points();
    struct Edge { int first, count, n; };
    for (Edge e : {Edge{0, 4, 320}, Edge{3, 3, 200}, Edge{5, 4, 320}, Edge{8, 3, 200}}) {
      sample_polyline(&warp_points[e.first], e.count, e.n, unit.data());
      sample_polyline_emulated(&warp_points[e.first], e.count, e.n, emulated.data());
      ASSERT_EQ(0, std::memcmp(unit.data(), emulated.data(), sizeof(WarpPoint) * e.n))
          << "tick " << t << ", edge from point " << e.first;
    }
  }
  EXPECT_EQ(std::fegetround(), FE_TONEAREST);
}

}  // namespace
