// How many refreshes each tick was on screen for, as --stats tells it: the
// even pattern of a display at a multiple of 70 Hz is one count alone, and
// the uneven ones of other rates show as two or more.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "viewer/pacing_figures.h"

namespace {

// The figures of `seconds` of refreshes at `hz`, each showing the tick due
// at its time (70 ticks a second from 0), seen as the window sees them: only
// the refreshes on which a new tick went up, the ones between counted from
// the display's period.
PacingFigures shown_at(double hz, double seconds) {
  PacingRecorder r;
  int64_t last = -1;
  for (int64_t n = 0; n < std::llround(seconds * hz); ++n) {
    const double t = n / hz;
    const int64_t tick = static_cast<int64_t>(std::floor(t * 70 + 1e-9));
    if (tick != last) r.refresh(t, tick, std::nullopt, 1 / hz);
    last = tick;
  }
  return r.figures();
}

// The counts that are not zero: {refreshes, ticks}.
std::vector<std::pair<int, int64_t>> counted(const PacingFigures& f) {
  std::vector<std::pair<int, int64_t>> out;
  for (int k = 0; k <= PacingFigures::kMostCounted; ++k)
    if (f.ticks_by_refreshes[k] > 0) out.emplace_back(k, f.ticks_by_refreshes[k]);
  return out;
}

TEST(PacingFigures, EachTickShowsTheSameNumberOfRefreshesOnlyAtAMultipleOfSeventyHertz) {
  using Counts = std::vector<std::pair<int, int64_t>>;
  // Over 2 s: 140 ticks, the last one still on screen when the run ends.
  EXPECT_EQ(counted(shown_at(70, 2)), (Counts{{1, 139}}));
  EXPECT_EQ(counted(shown_at(140, 2)), (Counts{{2, 139}}));
  EXPECT_EQ(counted(shown_at(210, 2)), (Counts{{3, 139}}));
  // 120 Hz: 12 refreshes for 7 ticks, 5 of them for 2 and 2 for 1 (20
  // cycles, the last tick still on screen).
  EXPECT_EQ(counted(shown_at(120, 2)), (Counts{{1, 39}, {2, 100}}));
  // 60 Hz: 6 refreshes for 7 ticks, so one stepped over in each cycle.
  EXPECT_EQ(counted(shown_at(60, 2)), (Counts{{0, 19}, {1, 119}}));
}

TEST(PacingFigures, ATickCutShortByASeekOrAPauseIsNotCounted) {
  PacingRecorder r;
  const double period = 1 / 140.0;
  r.refresh(0 * period, 10, std::nullopt, period);
  r.refresh(2 * period, 11, std::nullopt, period);  // tick 10 shown for 2
  r.break_run();                                     // a seek while 11 was up for 1
  r.refresh(10 * period, 500, std::nullopt, period);
  r.refresh(11 * period, 500, std::nullopt, period);  // seen again: 2
  r.refresh(12 * period, 503, std::nullopt, period);  // 501 and 502 stepped over
  r.refresh(20 * period, 504, std::nullopt, period);  // 503 up for 8: the last entry
  const PacingFigures& f = r.figures();
  EXPECT_EQ(f.ticks_by_refreshes[0], 2);
  EXPECT_EQ(f.ticks_by_refreshes[1], 0) << "tick 11 was cut short by the seek";
  EXPECT_EQ(f.ticks_by_refreshes[2], 2);
  EXPECT_EQ(f.ticks_by_refreshes[PacingFigures::kMostCounted], 1);
}

TEST(PacingFigures, TheCountsInWords) {
  struct Case {
    std::vector<std::pair<int, int64_t>> counts;
    const char* text;
  };
  const Case cases[] = {
      {{}, ""},
      {{{1, 139}}, "every tick on screen for 1 refresh (139 ticks)"},
      {{{2, 7}}, "every tick on screen for 2 refreshes (7 ticks)"},
      {{{1, 40}, {2, 100}}, "ticks on screen for 1 refresh: 40, for 2 refreshes: 100"},
      {{{0, 3}, {1, 20}}, "ticks on screen for 1 refresh: 20; stepped over: 3"},
      {{{0, 3}}, "stepped over: 3"},
      {{{5, 2}}, "every tick on screen for 5 or more refreshes (2 ticks)"},
  };
  for (const Case& c : cases) {
    PacingFigures f;
    for (const auto& [k, n] : c.counts) f.ticks_by_refreshes[k] = n;
    EXPECT_EQ(ticks_by_refreshes_text(f), c.text);
  }
}

}  // namespace
