// The page's refresh pacing on a busy machine: animation frames that come
// early, late or not at all must not teach the refresh grid a wrong period
// (the figures would count hundreds of refreshes that never were), and a
// frame that took longer than a refresh is drawn for the refresh it will
// go up at.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/platform.h"
#include "viewer/refresh_grid.h"
#include "viewer/refresh_pacer.h"

namespace {

constexpr double kPeriod = 1 / 60.0;

TEST(RefreshPacer, AnEarlyOrLateAnimationFrameTeachesTheGridNoWrongPeriod) {
  struct Case {
    const char* what;
    std::vector<double> start;  // the first refreshes, before the rhythm
  };
  const Case cases[] = {
      {"two frames a millisecond apart first", {0.0, 0.001}},
      {"a late second frame", {0.0, 0.030}},
      {"a frame missed early", {0.0, kPeriod, 3 * kPeriod}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RefreshPacer pacer;
    pacer.restart(0.0, 0.0);
    double t = 0;
    for (double s : c.start) {
      t = s;
      pacer.refresh_began(t);
      pacer.shown(t, static_cast<int64_t>(std::floor(t * kTicksPerSecond)), std::nullopt);
    }
    const int regular = 240;
    for (int n = 1; n <= regular; ++n) {
      const double at = t + n * kPeriod;
      pacer.refresh_began(at);
      pacer.shown(at, pacer.tick_to_draw(at), std::nullopt);
    }
    EXPECT_NEAR(pacer.grid().period(), kPeriod, 1e-4);
    const PacingFigures& f = pacer.figures();
    // Each refresh counted once (a missed one early counts as one more).
    EXPECT_LE(f.refreshes, regular + static_cast<int64_t>(c.start.size()) + 1);
    EXPECT_LE(f.repeats, 2);
  }
}

TEST(RefreshPacer, AFrameLongerThanARefreshIsDrawnForTheRefreshItGoesUpAt) {
  RefreshPacer pacer;
  pacer.restart(0.0, 0.0);
  for (int n = 0; n < 30; ++n) pacer.refresh_began(n * kPeriod);
  const double last = 29 * kPeriod;
  // Drawn at once: for the next refresh.
  EXPECT_NEAR(pacer.presentation(last + 0.001), last + kPeriod, 1e-6);
  // A scene's start took 40 ms: the frame goes up at the first refresh to come.
  EXPECT_NEAR(pacer.presentation(last + 0.040), last + 3 * kPeriod, 1e-6);
  EXPECT_EQ(pacer.tick_to_draw(last + 0.040),
            static_cast<int64_t>(std::floor((last + 3 * kPeriod) * kTicksPerSecond)));
}

}  // namespace
