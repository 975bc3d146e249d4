// The progress line's text: the bar alone, as the Linux recording and frames
// draw it, and named steps, as the Windows video draws its sound pass and
// then its pictures. A named line keeps the bar's share and the figures, and
// is no wider than an unnamed one.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/progress_bar.h"

namespace {

// The share of the bar filled: '#' over '#' and '.'.
double filled(const std::string& line) {
  const size_t open = line.find('['), close = line.find(']');
  const std::string bar = line.substr(open + 1, close - open - 1);
  return static_cast<double>(std::count(bar.begin(), bar.end(), '#')) / static_cast<double>(bar.size());
}

TEST(ProgressBar, WithoutAStepNameTheLineIsTheBarWithItsCountRateAndTimeLeft) {
  EXPECT_EQ(ProgressBar::line(0, 9447, 0, 70), "[..............................] 0/9447 frames");
  EXPECT_EQ(ProgressBar::line(4000, 8000, 20, 70),
            "[###############...............] 4000/8000 frames  2.9x real time  0:20 left");
}

TEST(ProgressBar, ANamedStepLeadsItsLineAndKeepsItsFigures) {
  struct Case {
    const char* label;
    int64_t done, total;
    double elapsed;
    const char* starts, *ends;
  } cases[] = {
      {"sound", 0, 9447, 0, "sound    [", "] 0/9447 frames"},
      {"sound", 9447, 9447, 1.5, "sound    [", "] 9447/9447 frames  90.0x real time  0:00 left"},
      {"pictures", 2100, 8400, 30, "pictures [", "] 2100/8400 frames  1.0x real time  1:30 left"},
      // A longer name is cut to the room there is, so the bar keeps its place.
      {"soundtrack", 1, 2, 1, "soundtra [", "] 1/2 frames  0.0x real time  0:01 left"},
  };
  for (const Case& c : cases) {
    const std::string named = ProgressBar::line(c.done, c.total, c.elapsed, 70, c.label);
    const std::string plain = ProgressBar::line(c.done, c.total, c.elapsed, 70);
    SCOPED_TRACE(named);
    EXPECT_EQ(named.rfind(c.starts, 0), 0u);
    EXPECT_EQ(named.substr(named.size() - std::string(c.ends).size()), c.ends);
    EXPECT_EQ(named.size(), plain.size());
    EXPECT_NEAR(filled(named), filled(plain), 1.0 / 21);
  }
}

// The rate of the first frames includes the start-up: no estimate until a
// few seconds have passed or a tenth of the frames are done.
TEST(ProgressBar, TheEstimateWaitsUntilTheRateHasSettled) {
  struct Case { int64_t done, total; double elapsed; bool estimate; };
  const Case cases[] = {
      {1, 9447, 0.1, false},    // the first frame after the precalculations
      {50, 9447, 1.4, false},   // would read "0.5x real time, 4:24 left"
      {944, 9447, 2.9, false},  // just under a tenth
      {945, 9447, 2.9, true},   // a tenth
      {60, 9447, 3.0, true},    // three seconds of work
      {2, 2, 0.01, true},       // a short job: all of it done
  };
  for (const Case& c : cases) {
    const std::string line = ProgressBar::line(c.done, c.total, c.elapsed, 70);
    SCOPED_TRACE(line);
    EXPECT_EQ(line.find("real time") != std::string::npos, c.estimate);
    EXPECT_EQ(line.find("left") != std::string::npos, c.estimate);
    EXPECT_NE(line.find(std::to_string(c.done) + "/" + std::to_string(c.total) + " frames"), std::string::npos);
  }
}

// The widest line a whole-show recording can draw still fits 80 columns, so
// the redraw with a carriage return never wraps onto a second line.
TEST(ProgressBar, TheWidestLineFitsEightyColumns) {
  for (const char* label : {"", "sound", "pictures"}) {
    // Slow (hours left) and fast (hundreds of times real time).
    for (const std::string& line :
         {ProgressBar::line(100, 9447, 100, 70, label), ProgressBar::line(9446, 9447, 0.5, 70, label)})
      EXPECT_LT(line.size(), 80u) << line;
  }
}

}  // namespace
