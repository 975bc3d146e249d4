// The show's music: data/moonlark.xm is what the composer makes of the score,
// and its sections change where the show changes scene.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "compose.h"
#include "instruments.h"
#include "measures.h"
#include "render.h"
#include "xm_timing.h"

namespace {

const std::string kSource = MOONLARK_SOURCE_DIR;
// The show's scene changes, in ticks of its 70 Hz clock from the start of the
// music; the end card starts at the last one.
constexpr int kSceneChanges[] = {888, 1776, 2656, 3584, 4352, 5273, 6193, 7762, 9077};
// The end card starts on the first tick past 9077 and pulses for 113 ticks;
// its fade's first pass, a frame later, halves the music's volume, and the
// show ends 256 ticks after that (as `moonlark record` plays it).
constexpr int kFadeStep = 9192;
constexpr int kShowEnd = 9447;
constexpr double kShowTickSeconds = 17045.0 / 1193182.0;
constexpr double kTolerance = 0.050;

class ShowMusic : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    composition_ = new xmc::Composition(xmc::compose_file(kSource + "/music/moonlark.score"));
    committed_ = new std::vector<uint8_t>(xmc::read_file(kSource + "/data/moonlark.xm"));
    rendering_ = new xmc::Rendering(xmc::render_with_libxmp(*committed_));
  }
  static void TearDownTestSuite() {
    delete composition_;
    delete committed_;
    delete rendering_;
  }
  static const std::vector<xmc::SectionPlan>& sections() { return composition_->arrangement.sections; }

  static xmc::Composition* composition_;
  static std::vector<uint8_t>* committed_;
  static xmc::Rendering* rendering_;
};

xmc::Composition* ShowMusic::composition_ = nullptr;
std::vector<uint8_t>* ShowMusic::committed_ = nullptr;
xmc::Rendering* ShowMusic::rendering_ = nullptr;

TEST_F(ShowMusic, CommittedModuleIsWhatTheScoreMakes) {
  ASSERT_EQ(committed_->size(), composition_->xm.size());
  EXPECT_TRUE(*committed_ == composition_->xm) << "run xmcompose compose music/moonlark.score data/moonlark.xm";
}

TEST_F(ShowMusic, SectionsFollowTheScenes) {
  // One section per scene, the end card's own, and its release.
  ASSERT_EQ(sections().size(), std::size(kSceneChanges) + 2);
  EXPECT_EQ(sections().front().first_order, 0);
}

TEST_F(ShowMusic, ReleaseLandsOnTheFadesFirstStepAndRingsOutInsideTheShow) {
  // The band stops where the end card halves the volume, within a tick, so
  // the drop sounds played; what rings on is silent before the show ends.
  xmc::SongTiming timing = xmc::song_timing(*committed_, 44100);
  double release = timing.order_start.at(sections().back().first_order);
  EXPECT_NEAR(release, kFadeStep * kShowTickSeconds, kShowTickSeconds);
  xmc::LevelReport levels = xmc::measure_levels(rendering_->frames, kSceneChanges[8] * kShowTickSeconds);
  EXPECT_GT(levels.last_sound, release + 1.0);
  EXPECT_LE(levels.last_sound, kShowEnd * kShowTickSeconds);
}

TEST_F(ShowMusic, RowsWhereADrumStrikesKeepTheirLength) {
  // The tempo planner's extra and dropped ticks go between the hits of kick,
  // snare and hats, so fills neither drag nor rush.
  xmc::SongTiming timing = xmc::song_timing(*committed_, 44100);
  const xmc::XmModule& m = composition_->arrangement.module;
  int altered = 0;
  for (const xmc::PlayedRow& row : timing.rows) {
    altered += row.ticks != m.default_speed;
    for (int ch : {0, 1, 2}) {  // kick, snare, hats
      int note = row.notes.at(ch);
      if (note >= 1 && note <= 96) {
        EXPECT_EQ(row.ticks, m.default_speed) << "order " << row.order << " row " << row.row;
      }
    }
  }
  EXPECT_GT(altered, 0) << "no section needed extra ticks: the check saw nothing";
}

TEST_F(ShowMusic, MixHasNoDcOffset) {
  EXPECT_LT(xmc::dc_offset_dbfs(rendering_->frames), -70.0);
}

TEST_F(ShowMusic, OrderListPlacesEachSectionOnItsSceneChange) {
  // Worked out from the module's order list, speeds and BPMs, with ticks of
  // whole samples at 44.1 kHz as the show's player mixes them.
  xmc::SongTiming timing = xmc::song_timing(*committed_, 44100);
  for (size_t i = 0; i < std::size(kSceneChanges); ++i) {
    double start = timing.order_start.at(sections()[i + 1].first_order);
    EXPECT_NEAR(start, kSceneChanges[i] * kShowTickSeconds, kTolerance)
        << "section " << sections()[i + 1].name;
  }
}

TEST_F(ShowMusic, LibxmpReachesEachSectionOnItsSceneChange) {
  for (size_t i = 0; i < std::size(kSceneChanges); ++i) {
    double start = rendering_->order_start.at(sections()[i + 1].first_order);
    EXPECT_NEAR(start, kSceneChanges[i] * kShowTickSeconds, kTolerance)
        << "section " << sections()[i + 1].name;
  }
}

TEST_F(ShowMusic, LastsBeyondTheEndCard) {
  // The end card runs 369 ticks after the last scene change; the music must
  // still be playing when it has faded out.
  double end_card_over = (kSceneChanges[8] + 369) * kShowTickSeconds;
  double played = rendering_->frames.size() / 2.0 / xmc::kRenderRate;
  EXPECT_GE(rendering_->reported_duration, 136.0);
  EXPECT_GE(played, end_card_over);
  EXPECT_LE(rendering_->reported_duration, 150.0);
  // libxmp's own estimate agrees with the order list.
  EXPECT_NEAR(rendering_->reported_duration, xmc::song_timing(*committed_).duration, 0.01);
}

TEST_F(ShowMusic, ChannelCountSuitsTheShow) {
  const xmc::XmModule& m = composition_->arrangement.module;
  EXPECT_GE(m.channels, 6);
  EXPECT_LE(m.channels, 10);
}

TEST_F(ShowMusic, SoundsWithoutClippingOrGapsBeforeTheEndCard) {
  xmc::LevelReport levels = xmc::measure_levels(rendering_->frames, kSceneChanges[8] * kShowTickSeconds);
  EXPECT_EQ(levels.clipped, 0);
  EXPECT_LT(levels.peak_dbfs, -1.0);
  EXPECT_LE(levels.longest_quiet, 0.5);
}

// The lead holds its pitch while its pulse width sweeps; its vibrato, which
// the check turns off, is the only wobble. With the vibrato left on the same
// measure must see it, or the check could not fail.
TEST(LeadInstrument, HoldsItsPitchWhileThePulseWidthSweeps) {
  struct Case { int note; double hz; };
  const Case cases[] = {{56, 392.0}, {70, 880.0}, {77, 1318.5}};  // G-4, A-5, E-6
  xmc::XmInstrument lead = xmc::make_instrument("lead");
  xmc::XmInstrument steady = lead;
  steady.vibrato_depth = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hz);
    EXPECT_LE(xmc::pitch_deviation_cents(xmc::render_note(steady, c.note, 2.0).frames, c.hz, 0.1, 1.9), 3.0);
  }
  EXPECT_GT(xmc::pitch_deviation_cents(xmc::render_note(lead, 70, 2.0).frames, 880.0, 0.1, 1.9), 3.0);
}

}  // namespace
