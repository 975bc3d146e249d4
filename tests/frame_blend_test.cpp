// Frame blending on simulated clocks: ticks fire every 1/70 s, refreshes come
// at a fixed rate, and each refresh mixes the newest frame with the one
// before by the blend weight. On 60 Hz the picture then moves evenly, one
// tick behind the clock, the weights stepping through sixths; on a multiple
// of 70 Hz there is nothing to blend.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "platform/platform.h"
#include "viewer/frame_blend.h"

namespace {

struct Blended {
  int64_t newer;  // the newest frame's tick
  double weight;  // its weight against the tick before
};

// At each refresh of a `hz` display (a small fixed phase off the ticks,
// as a real display has), the newest tick fired and the weight.
std::vector<Blended> simulate(double hz, int refreshes, double phase = 0.0031) {
  std::vector<Blended> out;
  for (int n = 0; n < refreshes; ++n) {
    const double t = phase + n / hz;
    const auto newer = static_cast<int64_t>(std::floor(t * kTicksPerSecond));
    const double fired_at = static_cast<double>(newer) / kTicksPerSecond;
    out.push_back({newer, blend_weight(t - fired_at)});
  }
  return out;
}

TEST(FrameBlend, OnSixtyHertzThePictureMovesEvenlyOneTickBehind) {
  for (double hz : {60.0, 59.94, 75.0, 144.0}) {
    SCOPED_TRACE(hz);
    const std::vector<Blended> shown = simulate(hz, 600);
    double previous = -1;
    for (size_t i = 0; i < shown.size(); ++i) {
      // The two frames mixed stand for this place of the show: always the
      // clock's, a tick behind, so every refresh moves it by 70 / hz ticks.
      const double place = static_cast<double>(shown[i].newer - 1) + shown[i].weight;
      const double clock = (0.0031 + static_cast<double>(i) / hz) * kTicksPerSecond;
      EXPECT_NEAR(place, clock - 1.0, 1e-9) << "refresh " << i;
      if (previous >= 0) {
        EXPECT_NEAR(place - previous, kTicksPerSecond / hz, 1e-9) << "refresh " << i;
      }
      previous = place;
      EXPECT_GE(shown[i].weight, 0.0);
      EXPECT_LT(shown[i].weight, 1.0);
    }
  }
  // On 60 Hz the weights step by a sixth: 7/6 ticks a refresh (the show's
  // 70.0019 ticks a second move them on by a 30000th a refresh more).
  std::set<long> sixths;
  for (const Blended& b : simulate(60.0, 120, 0.0)) {
    const double six = b.weight * 6.0;
    EXPECT_NEAR(six, std::round(six), 0.03);
    sixths.insert(std::lround(six) % 6);
  }
  EXPECT_EQ(sixths.size(), 6u);
}

TEST(FrameBlend, OnlyARateThatIsNoMultipleOfSeventyBlends) {
  struct Case {
    double hz;
    bool helps;
  };
  const Case cases[] = {{60, true}, {59.94, true}, {75, true}, {120, true}, {144, true}, {165, true},
                        {70, false}, {70.3, false}, {69.8, false}, {140, false}, {210, false},
                        {71, true}, {0, false}, {30, true}};
  for (const Case& c : cases) EXPECT_EQ(blending_helps(c.hz), c.helps) << c.hz;
}

TEST(FrameBlend, TheMixIsExactAtItsEndsAndRoundsBetween) {
  const std::vector<uint32_t> older = {0xFF000000u, 0xFFFFFFFFu, 0xFF102030u, 0xFFFF00FFu};
  const std::vector<uint32_t> newer = {0xFFFFFFFFu, 0xFF000000u, 0xFF302010u, 0xFF00FF00u};
  std::vector<uint32_t> out(older.size());
  mix_argb(out.data(), older.data(), newer.data(), out.size(), 0.0);
  EXPECT_EQ(out, older);
  mix_argb(out.data(), older.data(), newer.data(), out.size(), 1.0);
  EXPECT_EQ(out, newer);
  mix_argb(out.data(), older.data(), newer.data(), out.size(), 0.5);
  // 0 and 255 halfway: 127.5 rounds up; 0x10 and 0x30: 0x20; no channel
  // spills into the next.
  EXPECT_EQ(out, (std::vector<uint32_t>{0xFF808080u, 0xFF808080u, 0xFF202020u, 0xFF808080u}));
  mix_argb(out.data(), older.data(), newer.data(), out.size(), 0.25);
  EXPECT_EQ(out[0], 0xFF404040u);
  EXPECT_EQ(out[3], 0xFFBF40BFu);
}

// The four-at-a-time form (where the processor has one) against each
// pixel's rule, over lengths that leave 0 to 3 pixels for the plain loop and
// weights across the range: every byte the same, the top byte opaque.
TEST(FrameBlend, TheMixOfManyPixelsIsEachPixelsRule) {
  std::vector<uint32_t> older(1027), newer(1027);
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (size_t i = 0; i < older.size(); ++i) {
    older[i] = next();
    newer[i] = next();
  }
  for (size_t n : {size_t{1}, size_t{4}, size_t{7}, size_t{64}, size_t{1026}, size_t{1027}}) {
    for (int steps : {1, 37, 128, 200, 255}) {
      std::vector<uint32_t> out(n);
      mix_argb(out.data(), older.data(), newer.data(), n, steps / 256.0);
      for (size_t i = 0; i < n; ++i) {
        uint32_t want = 0xFF000000u;
        for (int shift : {0, 8, 16}) {
          const uint32_t a = older[i] >> shift & 0xFFu, b = newer[i] >> shift & 0xFFu;
          want |= ((a * (256 - steps) + b * steps + 128) >> 8) << shift;
        }
        ASSERT_EQ(out[i], want) << n << " pixels at " << steps << "/256, pixel " << i;
      }
    }
  }
}

}  // namespace
