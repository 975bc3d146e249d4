// The ripple greetings: the distance map, the wave and pulse tables, the
// bounds of every refraction sample, and the six segments in the harness.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "closing_fixtures.h"
#include "frame/shared.h"
#include "scenes/closing/greetings_bitmaps.h"
#include "scenes/closing/ripple.h"
#include "scenes/picture/picture_distortion.h"
#include "scenes/picture/picture_distortion_plain.h"
#include "support/harness.h"
#include "support/own_buffers.h"

namespace {

using closing_fixtures::busy_picture;
using closing_fixtures::colours_for_level;
using closing_fixtures::main_colours_of;

// The scene's ticks: from the swirl's end to its own.
constexpr int32_t kFirstTick = 7763;
constexpr int32_t kLastTick = 9077;

struct Centre {
  int x, y;
};
constexpr Centre kCentres[] = {{240, 140}, {160, 60}, {30, 160}, {200, 50}, {160, 100}, {60, 60}};

class RippleBuffers : public ::testing::Test {
 protected:
  void SetUp() override {
    own_.set_picture(busy_picture());
    saved_ticks_ = ticks.load();
  }
  void TearDown() override { ticks.store(saved_ticks_); }
  uint8_t distance(int column, int row) const { return distances_[row * 320 + column]; }

  OwnBuffers own_;
  std::vector<uint8_t>& picture_ = own_.picture;
  std::vector<uint8_t>& heights_ = own_.b;
  std::vector<uint8_t>& distances_ = own_.c;
  std::vector<uint8_t>& frame_ = own_.back;
  int32_t saved_ticks_ = 0;
};

struct DistanceCase {
  Centre centre;
  int column, row;
  int byte;
};

TEST_F(RippleBuffers, DistanceMapKeepsTheLowByteOfTheCoarseRoot) {
  // (316, 60) from (60, 60) is 256 exactly and wraps to 0; 255 comes out as 254
  // (seven mantissa bits); the far corner, 303.4 away, as 302 -> 46.
  const DistanceCase cases[] = {
      {{60, 60}, 60, 60, 0},    {{60, 60}, 61, 60, 1},    {{60, 60}, 315, 60, 254},
      {{60, 60}, 316, 60, 0},   {{60, 60}, 319, 185, 46}, {{240, 140}, 0, 14, 32},
      {{30, 160}, 319, 185, 34}, {{200, 50}, 0, 185, 6},
  };
  for (const DistanceCase& c : cases) {
    build_ripple_distances(c.centre.x, c.centre.y);
    EXPECT_EQ(distance(c.column, c.row), c.byte)
        << "(" << c.column << ", " << c.row << ") from (" << c.centre.x << ", " << c.centre.y << ")";
  }
}

TEST_F(RippleBuffers, DistanceMapWritesRows14To185Only) {
  std::fill(distances_.begin(), distances_.end(), 0xEE);
  build_ripple_distances(160, 100);
  for (int p = 0; p < 14 * 320; ++p) ASSERT_EQ(distances_[p], 0xEE) << p;
  for (int p = 186 * 320; p < 65536; ++p) ASSERT_EQ(distances_[p], 0xEE) << p;
  EXPECT_EQ(distance(160, 100), 0);
  EXPECT_NE(distance(0, 14), 0xEE);
  EXPECT_NE(distance(319, 185), 0xEE);
}

TEST_F(RippleBuffers, WaveTableStaysIn109To147AndWrapsWithoutASeam) {
  int lowest = 255, highest = 0;
  for (int32_t t = kFirstTick; t <= kLastTick; ++t) {
    ticks.store(t);
    make_wave_table();
    int largest_step = 0;
    for (int i = 0; i < 255; ++i) largest_step = std::max(largest_step, std::abs(wave_table[i + 1] - wave_table[i]));
    ASSERT_LE(std::abs(wave_table[0] - wave_table[255]), largest_step) << "tick " << t;
    const auto [low, high] = std::minmax_element(wave_table, wave_table + 256);
    lowest = std::min<int>(lowest, *low);
    highest = std::max<int>(highest, *high);
  }
  EXPECT_EQ(lowest, 109);
  EXPECT_EQ(highest, 147);
}

// The table is computed in double precision; in extended precision, as the
// x87 would, it comes out the same for every tick of the scene.
TEST_F(RippleBuffers, DoublePrecisionGivesTheExtendedPrecisionWaveTable) {
  for (int32_t t = kFirstTick - 100; t <= kLastTick + 100; ++t) {
    ticks.store(t);
    make_wave_table();
    const long double time = static_cast<long double>(t) * -0.03f;
    for (int i = 0; i < 256; ++i) {
      const long double wave = std::cos((static_cast<long double>(i) * 0.02454369328916073f + time) * 5.0f) * 19.05f + 128.0f;
      ASSERT_EQ(wave_table[i], std::lrint(wave)) << "tick " << t << " entry " << i;
    }
  }
}

// The fast lookup against the byte-at-a-time rule: every distance byte, the
// last entry of the table included, arbitrary table contents, and the real
// maps of the six centres with the scene's own tables. Bytes outside rows
// 14..185 must keep what they held.
TEST_F(RippleBuffers, FastHeightLookupMatchesThePlainOne) {
  uint32_t state = 12345;
  const auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return static_cast<uint8_t>(state >> 24);
  };
  const auto compare = [this](const std::string& what) {
    std::vector<uint8_t> fast(65536), plain(65536);
    for (int p = 0; p < 65536; ++p) heights_[p] = static_cast<uint8_t>(p * 31 + 7);
    map_heights_plain();
    plain = heights_;
    for (void (*map)() : {map_heights, map_heights_scalar}) {
      for (int p = 0; p < 65536; ++p) heights_[p] = static_cast<uint8_t>(p * 31 + 7);
      map();
      fast = heights_;
      ASSERT_EQ(0, std::memcmp(plain.data(), fast.data(), 65536))
          << what << (map == map_heights ? " map_heights" : " map_heights_scalar");
    }
  };
  for (int round = 0; round < 8; ++round) {
    for (int i = 0; i < 256; ++i) wave_table[i] = next();
    for (int p = 0; p < 65536; ++p) distances_[p] = round == 0 ? static_cast<uint8_t>(p) : next();
    compare("random round " + std::to_string(round));
  }
  // Each entry on its own, so a lookup that took a neighbouring entry shows.
  for (int i = 0; i < 256; ++i) wave_table[i] = static_cast<uint8_t>(255 - i);
  for (int p = 0; p < 65536; ++p) distances_[p] = static_cast<uint8_t>(p / 320 + p);
  compare("descending table");
  for (const Centre& c : kCentres) {
    build_ripple_distances(c.x, c.y);
    for (int32_t t = kFirstTick; t <= kLastTick; t += 97) {
      ticks.store(t);
      make_wave_table();
      compare("centre " + std::to_string(c.x) + "," + std::to_string(c.y) + " tick " + std::to_string(t));
    }
  }
}

TEST_F(RippleBuffers, WaveCrestsMoveOutward) {
  // The crest nearest distance 0 at tick t lies about 1.22 units further out
  // one tick later.
  ticks.store(8000);
  make_wave_table();
  const std::vector<uint8_t> before(wave_table, wave_table + 256);
  ticks.store(8010);
  make_wave_table();
  // Ten ticks move the profile 12.2 units: entry i + 12 now holds about what
  // entry i held.
  for (int i = 0; i < 200; ++i) EXPECT_LE(std::abs(wave_table[i + 12] - before[i]), 2) << i;
}

struct PulseCase {
  int32_t ticks;
  int32_t level;
};

TEST(RipplePulse, LevelsFromCrestToTrough) {
  const PulseCase cases[] = {{0, 0}, {79, -12}, {157, 0}, {39, -6}, {7763, -11}, {8000, -1}};
  for (const PulseCase& c : cases) EXPECT_EQ(ripple_pulse_level(c.ticks), c.level) << "tick " << c.ticks;
  int lowest = 0, highest = -100;
  for (int32_t t = kFirstTick; t <= kLastTick; ++t) {
    lowest = std::min(lowest, ripple_pulse_level(t));
    highest = std::max(highest, ripple_pulse_level(t));
  }
  EXPECT_EQ(lowest, -12);
  EXPECT_EQ(highest, 0);
}

// No clamping is needed in the refraction: for each segment's centre over
// that segment's ticks the sampled row stays in 4..193 and the horizontal
// offset in -34..34, so every sample lies inside the picture. Two pixels are
// the exception to the offset: (0, 15) and (319, 184), whose horizontal
// neighbour across the row end lies in row 14 or 185, which keep their raw,
// unsmoothed heights; there the offset reaches about 40, still well inside.
TEST_F(RippleBuffers, EveryRefractionSampleLiesInsideThePicture) {
  const int32_t segment_ends[] = {8003, 8244, 8485, 8726, 8886, kLastTick};
  int32_t first = kFirstTick;
  for (int n = 0; n < 6; ++n) {
    const Centre centre = kCentres[n];
    build_ripple_distances(centre.x, centre.y);
    int low_row = 200, high_row = -1, low_dx = 0, high_dx = 0, corner_dx = 0;
    int low_sample = 64000, high_sample = -1;
    for (int32_t t = first; t <= segment_ends[n]; ++t) {
      ticks.store(t);
      make_wave_table();
      map_heights();
      smooth_heights(15, 184);
      const uint8_t* h = heights_.data();
      for (int y = 15; y <= 184; ++y) {
        for (int x = 0; x < 320; ++x) {
          const int p = y * 320 + x;
          const int dx = h[p - 1] - h[p + 1];
          const int dy = h[p - 320] - h[p + 320];
          low_row = std::min(low_row, y + dy);
          high_row = std::max(high_row, y + dy);
          const int sample = (y + dy) * 320 + x + dx;
          low_sample = std::min(low_sample, sample);
          high_sample = std::max(high_sample, sample);
          if (p == 15 * 320 || p == 184 * 320 + 319) {
            corner_dx = std::max(corner_dx, std::abs(dx));
          } else {
            low_dx = std::min(low_dx, dx);
            high_dx = std::max(high_dx, dx);
          }
        }
      }
    }
    first = segment_ends[n] + 1;
    const std::string where = "segment " + std::to_string(n + 1);
    EXPECT_GE(low_row, 4) << where;
    EXPECT_LE(high_row, 193) << where;
    EXPECT_GE(low_dx, -34) << where;
    EXPECT_LE(high_dx, 34) << where;
    EXPECT_LE(corner_dx, 40) << where;
    EXPECT_GE(low_sample, 0) << where;
    EXPECT_LT(high_sample, 64000) << where;
  }
}

// --- the scene in the harness ---------------------------------------------------

struct SegmentTicks {
  int32_t first, fade_in_end, pulse_end;
  int plate;  // 0: none
};
constexpr SegmentTicks kSegments[] = {
    {7763, 7793, 8003, 1}, {8004, 8034, 8244, 2}, {8245, 8275, 8485, 3},
    {8486, 8516, 8726, 4}, {8727, 8757, 8886, 0}, {8887, 8917, 9046, 0},
};

int segment_at(int32_t t) {
  int n = 0;
  while (n + 1 < 6 && t >= kSegments[n + 1].first) ++n;
  return n;
}

int32_t level_at(int32_t t) {
  const SegmentTicks& s = kSegments[segment_at(t)];
  if (t <= s.fade_in_end) return s.fade_in_end - t;
  if (t <= s.pulse_end) return ripple_pulse_level(t);
  return 9046 - t;  // the last segment's fade-out
}

bool bitmap_on(const uint8_t* frame, const PlateBitmap& bitmap, int column, int row) {
  for (int r = 0; r < bitmap.height; ++r) {
    if (std::memcmp(frame + (row + r) * 320 + column, bitmap.pixels + r * bitmap.width,
                    static_cast<size_t>(bitmap.width)) != 0)
      return false;
  }
  return true;
}

bool grey_ramp_in(const Dac& dac) {
  for (int k = 0; k < 32; ++k)
    for (int c = 0; c < 3; ++c)
      if (dac.colours[(224 + k) * 3 + c] != 2 * k) return false;
  return true;
}

class RippleScene : public ::testing::Test {
 protected:
  RippleScene() : picture_(busy_picture()), harness_(&picture_) { clear_screen_rows(); }
  void clear_screen_rows() { std::memset(screen, 0, 64000); }

  std::vector<uint8_t> picture_;
  SceneHarness harness_;
};

TEST_F(RippleScene, CaptionAndGreyRamp) {
  std::memset(screen, 0x55, 64000);
  const std::array<uint8_t, 768> before = harness_.backend().dac().colours;
  show_greetings_caption();
  const Dac& dac = harness_.backend().dac();
  EXPECT_TRUE(grey_ramp_in(dac));
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + 224 * 3, dac.colours.begin())) << "colours 0..223 kept";
  EXPECT_TRUE(bitmap_on(screen, greetings_caption, 0, 0));
  for (int r = 0; r < 200; ++r)
    for (int c = 0; c < 320; ++c)
      if (r >= 14 || c > 100) {
        ASSERT_EQ(screen[r * 320 + c], 0x55) << "(" << c << ", " << r << ")";
      }
}

TEST_F(RippleScene, RunsTheSixSegmentsFromTheSwirlsEnd) {
  show_greetings_caption();
  harness_.set_ticks(kFirstTick);
  int64_t frames = 0;
  int64_t compared = 0;
  harness_.on_frame = [&](const OfflineFrame& f) {
    ++frames;
    const int32_t t = f.ticks;
    const int segment = segment_at(t);
    const SegmentTicks& s = kSegments[segment];
    ASSERT_EQ(main_colours_of(*f.dac), colours_for_level(level_at(t))) << "tick " << t;
    ASSERT_TRUE(grey_ramp_in(*f.dac)) << "tick " << t;
    // The segment's own distance map is in place: 0 at its centre.
    const Centre centre = kCentres[segment];
    ASSERT_EQ(buffer_c[centre.y * 320 + centre.x], 0) << "tick " << t;
    ASSERT_EQ(buffer_c[centre.y * 320 + centre.x + 1], 1) << "tick " << t;

    // The caption through segment 5, then rows 0..14 cleared; row 14 and the
    // rows under the band always 0.
    if (segment < 5) {
      ASSERT_TRUE(bitmap_on(f.screen, greetings_caption, 0, 0)) << "tick " << t;
      for (int p = 14 * 320; p < kBandOffset; ++p) ASSERT_EQ(f.screen[p], 0) << "row 14, tick " << t;
    } else {
      for (int p = 0; p < kBandOffset; ++p) ASSERT_EQ(f.screen[p], 0) << "rows 0..14, tick " << t;
    }
    for (int p = kBandOffset + kBandBytes; p < 64000; ++p) ASSERT_EQ(f.screen[p], 0) << "tick " << t;

    // Only the segment's own plate is up, unmoved.
    for (int n = 1; n <= 4; ++n) {
      const PlateBitmap& plate = name_plates[n - 1];
      ASSERT_EQ(bitmap_on(f.screen, plate, plate.column, plate.row), n == s.plate)
          << "plate " << n << ", tick " << t;
    }

    // Now and then the whole band against the plain forms of the pipeline,
    // with the plate drawn on top of the refracted picture.
    if (frames % 29 == 1 || t == s.first || t == 9077) {
      make_wave_table();
      map_heights();
      smooth_heights_plain(15, 184);
      refract_picture_plain();
      if (s.plate != 0) draw_name_plate(s.plate);
      ASSERT_EQ(std::memcmp(back_buffer + kBandOffset, f.screen + kBandOffset, kBandBytes), 0) << "tick " << t;
      ++compared;
    }
  };
  harness_.run(ripple_scene);
  EXPECT_EQ(frames, kLastTick - kFirstTick + 1);
  EXPECT_GT(compared, 40);
  EXPECT_GT(ticks.load(), 9077);
  EXPECT_EQ(main_colours_of(harness_.backend().dac()), colours_for_level(-31));
  EXPECT_TRUE(grey_ramp_in(harness_.backend().dac()));
}

TEST_F(RippleScene, EnteredAfterItsEndEachStretchStillDrawsOneFrame) {
  show_greetings_caption();
  harness_.set_ticks(9500);
  std::vector<bool> caption_up;
  harness_.on_frame = [&](const OfflineFrame& f) { caption_up.push_back(bitmap_on(f.screen, greetings_caption, 0, 0)); };
  // Two stretches in each of the first five segments, three in the last.
  EXPECT_EQ(harness_.run(ripple_scene), 13);
  ASSERT_EQ(caption_up.size(), 13u);
  EXPECT_TRUE(caption_up[9]) << "still there in segment 5";
  EXPECT_FALSE(caption_up[10]) << "gone in segment 6";
  EXPECT_EQ(main_colours_of(harness_.backend().dac()), colours_for_level(-31));
}

TEST_F(RippleScene, EscapeEndsTheSceneAfterTheCurrentFrame) {
  harness_.set_ticks(8100);
  harness_.backend().press_escape_at_frame(4);
  EXPECT_EQ(harness_.run(ripple_scene), 5);
  EXPECT_TRUE(harness_.escaped());
}

}  // namespace
