// The patch warp: the 12.20 patch against its closed form, where the warp
// samples the picture, the fast pixel forms against the plain one, and the
// scene's two phases.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <random>
#include <vector>

#include "frame/main_palette.h"
#include "frame/shared.h"
#include "scenes/middle/warp.h"
#include "scenes/middle/warp_constants.h"
#include "scenes/middle/warp_plain.h"
#include "support/harness.h"
#include "warp_fixtures.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A picture in which neighbouring pixels differ, so a pixel fetched from the
// wrong place shows.
std::vector<uint8_t> scrambled_picture() {
  std::vector<uint8_t> p(kFrameBytes);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) p[y * 320 + x] = static_cast<uint8_t>((x * 37 + y * 101 + x * y) % 164);
  return p;
}

using warp_fixtures::Box;
using warp_fixtures::kPointBoxes;
using warp_fixtures::warp_at;

// floor(S(u, v) + 0.5) of the patch over the current edge samples, worked out
// in extended precision straight from its definition.
struct PatchPoint {
  long double x, y;
};
PatchPoint patch(int i, int j) {
  const long double u = i / 319.0L, v = j / 199.0L;
  auto mid = [](const WarpPoint& a, const WarpPoint& b) {
    return WarpPoint{static_cast<float>(0.5L * (static_cast<long double>(a.x) + b.x)),
                     static_cast<float>(0.5L * (static_cast<long double>(a.y) + b.y))};
  };
  const WarpPoint c00 = mid(edge_left[199], edge_top[0]), c10 = mid(edge_top[319], edge_right[0]);
  const WarpPoint c11 = mid(edge_right[199], edge_bottom[0]),
                  c01 = mid(edge_bottom[319], edge_left[0]);
  const WarpPoint t = edge_top[i], b = edge_bottom[319 - i], l = edge_left[199 - j], r = edge_right[j];
  auto blend = [&](float tt, float bb, float ll, float rr, float k00, float k10, float k01, float k11) {
    return (1 - v) * tt + v * bb + (1 - u) * ll + u * rr -
           ((1 - u) * (1 - v) * k00 + u * (1 - v) * k10 + (1 - u) * v * k01 + u * v * k11);
  };
  return {blend(t.x, b.x, l.x, r.x, c00.x, c10.x, c01.x, c11.x),
          blend(t.y, b.y, l.y, r.y, c00.y, c10.y, c01.y, c11.y)};
}

// floor(value + 0.5), or -1 when value is within 1e-3 of a half: there the
// 12.20 sums may fall either way.
int32_t nearest_or_unsure(long double value) {
  const long double f = value + 0.5L - floorl(value + 0.5L);
  if (f < 1e-3L || f > 1 - 1e-3L) return -1;
  return static_cast<int32_t>(floorl(value + 0.5L));
}

TEST(WarpRender, FixedPointFollowsThePatchAndItsBorders) {
  static int32_t xs[200][320], ys[200][320];
  for (int32_t t : {1777, 2000, 2345, 2656}) {
    SCOPED_TRACE(t);
    warp_at(t);
    prepare_warp_patch();
    for (int j = 0; j < 200; ++j) warp_row_positions(warp_rows[j], xs[j], ys[j]);
    int unsure = 0;
    auto check = [&](int i, int j, long double x, long double y) {
      const int32_t nx = nearest_or_unsure(x), ny = nearest_or_unsure(y);
      if (nx < 0 || ny < 0) return ++unsure, void();
      ASSERT_EQ(xs[j][i], nx) << i << "," << j;
      ASSERT_EQ(ys[j][i], ny) << i << "," << j;
    };
    for (int j = 0; j < 200; ++j)
      for (int i = 0; i < 320; ++i) check(i, j, patch(i, j).x, patch(i, j).y);
    EXPECT_LT(unsure, 1000);
    // On the border the patch is the edge itself: row 0 follows edge_top,
    // row 199 edge_bottom reversed, column 0 edge_left reversed and column
    // 319 edge_right.
    for (int i = 0; i < 320; ++i) {
      check(i, 0, edge_top[i].x, edge_top[i].y);
      check(i, 199, edge_bottom[319 - i].x, edge_bottom[319 - i].y);
    }
    for (int j = 0; j < 200; ++j) {
      check(0, j, edge_left[199 - j].x, edge_left[199 - j].y);
      check(319, j, edge_right[j].x, edge_right[j].y);
    }
  }
}

TEST(WarpRender, SampledPositionsStayInThePictureForEveryTick) {
  // Every tick the scene can be drawn at, well past its end for late entry,
  // and the clock's extremes.
  std::vector<int32_t> all;
  for (int32_t t = 0; t <= 12000; ++t) all.push_back(t);
  for (int32_t t : {1 << 24, (1 << 24) + 1, 123456789, INT32_MAX - 1, INT32_MAX}) all.push_back(t);
  for (int32_t t : all) {
    warp_at(t);
    const WarpExtent e = measure_warp_extent();
    ASSERT_TRUE(e.min_x >= 0 && e.max_x <= 319 && e.min_y >= 0 && e.max_y <= 199)
        << "tick " << t << ": x " << e.min_x << ".." << e.max_x << ", y " << e.min_y << ".."
        << e.max_y;
  }
}

TEST(WarpRender, SampledPositionsStayInThePictureForAnyPointsInTheirBoxes) {
  // Beyond the ticks: every combination of the animated coordinates at the
  // ends of their ranges, and random points inside them.
  const int coords = 12;
  auto place = [&](const float* pick) {
    int k = 0;
    for (int p : {1, 2, 6, 7, 8}) {
      const Box& b = kPointBoxes[p];
      warp_points[p].x = b.x0 + pick[k++] * (b.x1 - b.x0);
      warp_points[p].y = b.y0 + pick[k++] * (b.y1 - b.y0);
    }
    for (int p : {4, 9}) {
      const Box& b = kPointBoxes[p];
      warp_points[p].x = b.x0 + pick[k++] * (b.x1 - b.x0);
    }
  };
  float pick[coords];
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int combo = 0; combo < (1 << coords) + 4000; ++combo) {
    for (int k = 0; k < coords; ++k)
      pick[k] = combo < (1 << coords) ? static_cast<float>((combo >> k) & 1) : unit(rng);
    place(pick);
    sample_warp_edges();
    const WarpExtent e = measure_warp_extent();
    ASSERT_TRUE(e.min_x >= 0 && e.max_x <= 319 && e.min_y >= 0 && e.max_y <= 199)
        << "combination " << combo;
  }
}

class WarpFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    picture_ = scrambled_picture();
    harness_ = std::make_unique<SceneHarness>(&picture_);
  }
  std::vector<uint8_t> picture_;
  std::unique_ptr<SceneHarness> harness_;
};

// Every tick of the scene, 1777..2656, with a hundred ticks either side,
// and a few far past its end, where a late entry draws: each drawn by the
// plain rule and then by `render` from freshly sampled edges, the two frames
// held equal; check(tick) then looks at the frame `render` drew.
template <typename Render, typename Check>
void match_plain_at_every_tick(Render render, Check check) {
  std::vector<int32_t> all;
  for (int32_t t = 1677; t <= 2756; ++t) all.push_back(t);
  for (int32_t t : {4000, 12000, 123456789, INT32_MAX}) all.push_back(t);
  std::vector<uint8_t> plain(kFrameBytes);
  for (int32_t t : all) {
    warp_at(t);
    render_warp_plain();
    std::memcpy(plain.data(), back_buffer, kFrameBytes);
    std::memset(back_buffer, 0xEE, kFrameBytes);
    sample_warp_edges();  // the column records were advanced; start afresh
    render();
    ASSERT_EQ(0, std::memcmp(plain.data(), back_buffer, kFrameBytes)) << "tick " << t;
    check(t);
  }
}

TEST_F(WarpFrames, FastRenderMatchesPlain) {
  int frames = 0;
  match_plain_at_every_tick(render_warp, [&](int32_t t) {
    // The top-left corner is fixed at the picture's first byte and the
    // bottom-right one at its last, so every frame also samples both ends.
    EXPECT_EQ(back_buffer[0], picture_[0]) << "tick " << t;
    EXPECT_EQ(back_buffer[kFrameBytes - 1], picture_[kFrameBytes - 1]) << "tick " << t;
    ++frames;
  });
  EXPECT_EQ(frames, 2756 - 1677 + 1 + 4);
}

// Column records and row states that put every pixel of the frame on one
// picture position, for the pixel forms alone (no patch).
void aim_every_pixel_at(int32_t x, int32_t y) {
  const int32_t half = 1 << 19;  // the middle of the pixel, as the patch puts it
  for (int i = 0; i < kWarpWidth; ++i) {
    warp_columns.x[i] = (x << 20) + half;
    warp_columns.y[i] = (y << 20) + half;
    warp_columns.dx[i] = warp_columns.dy[i] = 0;
  }
  for (WarpRowState& row : warp_rows) row = {0, 0, 0, 0};
}

// The pixel forms this build has, each held to the plain form below;
// render_warp takes the first one this processor runs.
struct PixelForm {
  const char* name;
  void (*render)();
  bool (*runs_here)();
};
void PrintTo(const PixelForm& form, std::ostream* os) { *os << form.name; }
bool everywhere() { return true; }
const PixelForm kPixelForms[] = {
#if MOONLARK_WARP_AVX2
    {"avx2", render_warp_avx2, warp_has_avx2},
#endif
#if defined(__SSE2__) && defined(__x86_64__)
    {"sse2", render_warp_sse2, everywhere},
#endif
    {"scalar", render_warp_scalar, everywhere},
};

class WarpPixelForms : public WarpFrames, public ::testing::WithParamInterface<PixelForm> {
 protected:
  void SetUp() override {
    if (!GetParam().runs_here())
      GTEST_SKIP() << "this processor lacks " << GetParam().name << ", so the form cannot run";
    WarpFrames::SetUp();
  }
};

TEST_P(WarpPixelForms, MatchPlainAtEveryTick) {
  // The ticks FastRenderMatchesPlain takes, through this form alone.
  const auto render = GetParam().render;
  match_plain_at_every_tick([render] {
    prepare_warp_patch();
    render();
  }, [](int32_t) {});
}

TEST_P(WarpPixelForms, FetchThePicturesFirstAndLastBytes) {
  // The vector forms read a word from each offset; past the picture's last
  // byte its storage goes on (frame/shared.h). Bytes there that differ from
  // every picture byte show if the word's second byte leaked into a pixel.
  ASSERT_GE(scene_data_size, static_cast<uint32_t>(kFrameBytes));
  std::memset(scene_data + kFrameBytes, 0xA5, 64);
  struct Case {
    int32_t x, y;
  };
  for (const Case& at : {Case{0, 0}, Case{319, 199}, Case{318, 199}, Case{1, 0}, Case{319, 0}, Case{0, 199}}) {
    SCOPED_TRACE(testing::Message() << at.x << "," << at.y);
    const uint8_t want = picture_[at.y * kScreenWidth + at.x];
    aim_every_pixel_at(at.x, at.y);
    std::memset(back_buffer, 0xEE, kFrameBytes);
    GetParam().render();
    for (int p = 0; p < kFrameBytes; ++p) ASSERT_EQ(back_buffer[p], want) << "pixel " << p;
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, WarpPixelForms, ::testing::ValuesIn(kPixelForms),
                         [](const ::testing::TestParamInfo<PixelForm>& info) { return info.param.name; });

// The patch of the current edges in both forms: the same column records and
// row states.
::testing::AssertionResult patch_forms_agree() {
  prepare_warp_patch_doubles();
  const WarpColumns columns = warp_columns;
  std::vector<WarpRowState> rows(warp_rows, warp_rows + kWarpHeight);
  prepare_warp_patch_extended();
  if (std::memcmp(&columns, &warp_columns, sizeof columns) != 0) return ::testing::AssertionFailure() << "columns differ";
  if (std::memcmp(rows.data(), warp_rows, sizeof warp_rows) != 0) return ::testing::AssertionFailure() << "rows differ";
  return ::testing::AssertionSuccess();
}

// The patch in doubles holds the extended form's integers at every tick of
// the scene with margins, and far past it.
TEST(WarpPatch, DoubleFormEqualsTheExtendedFormAtEveryTick) {
  std::vector<int32_t> all;
  for (int32_t t = 1677; t <= 2756; ++t) all.push_back(t);
  for (int32_t t : {0, 4000, 12000, 123456789, INT32_MAX}) all.push_back(t);
  for (int32_t t : all) {
    warp_at(t);
    ASSERT_TRUE(patch_forms_agree()) << "tick " << t;
  }
}

// Edges of every kind, from tiny to large coordinates, through both forms.
TEST(WarpPatch, DoubleFormEqualsTheExtendedFormOnAnyEdges) {
  std::mt19937 rng(31);
  const auto coordinate = [&rng] {
    switch (rng() % 4) {
      case 0: return static_cast<float>(rng() % 321);
      case 1: return std::ldexp(static_cast<float>(rng() % (1u << 24)), static_cast<int>(rng() % 40) - 50);
      default: return static_cast<float>(static_cast<double>(rng()) / 4294967296.0 * 400.0 - 40.0);
    }
  };
  for (int round = 0; round < 200; ++round) {
    for (WarpPoint* edge : {edge_top, edge_bottom})
      for (int i = 0; i < kWarpWidth; ++i) edge[i] = {coordinate(), coordinate()};
    for (WarpPoint* edge : {edge_left, edge_right})
      for (int i = 0; i < kWarpHeight; ++i) edge[i] = {coordinate(), coordinate()};
    ASSERT_TRUE(patch_forms_agree()) << "round " << round;
  }
}

TEST_F(WarpFrames, CornersOfTheFrameShowThePatchCorners) {
  warp_at(2200);
  render_warp();
  auto at = [&](float x, float y) {
    return picture_[static_cast<int>(std::floor(y + 0.5f)) * 320 + static_cast<int>(std::floor(x + 0.5f))];
  };
  EXPECT_EQ(back_buffer[0], at(0, 0));
  EXPECT_EQ(back_buffer[319], at(319, 0));
  EXPECT_EQ(back_buffer[199 * 320 + 319], at(319, 199));
  EXPECT_EQ(back_buffer[199 * 320], at(warp_points[8].x, warp_points[8].y));
}

TEST_F(WarpFrames, SceneWarpsUntil2624ThenFadesToBlackUntil2656) {
  harness_->set_ticks(1777);
  std::vector<int32_t> seen;
  std::vector<uint8_t> last_screen;
  harness_->on_frame = [&](const OfflineFrame& f) {
    seen.push_back(f.ticks);
    const uint8_t* dac = f.dac->colours.data();
    if (f.ticks == 2625) {
      EXPECT_EQ(0, std::memcmp(dac, &main_palette[0][0], 492));
    } else if (f.ticks == 2640) {
      EXPECT_EQ(0, std::memcmp(dac, &black_fades[15][0][0], 492));
    } else if (f.ticks == 2656) {
      EXPECT_EQ(0, std::memcmp(dac, &black_fades[31][0][0], 492));
    }
    if (f.ticks % 97 == 0) {
      // The frame shown is the plain form's frame at this tick.
      ASSERT_EQ(0, std::memcmp(f.screen, back_buffer, kFrameBytes));
      last_screen.assign(f.screen, f.screen + kFrameBytes);
      warp_at(f.ticks);
      render_warp_plain();
      EXPECT_EQ(0, std::memcmp(last_screen.data(), back_buffer, kFrameBytes)) << f.ticks;
    }
  };
  EXPECT_EQ(harness_->run(warp_scene), 2656 - 1777 + 1);
  EXPECT_EQ(seen.front(), 1777);
  EXPECT_EQ(seen.back(), 2656);
}

TEST_F(WarpFrames, LateEntryDrawsOneFrameInEachPhaseTheSecondBlack) {
  for (int32_t start : {2625, 2657, 4000}) {
    SCOPED_TRACE(start);
    harness_->set_ticks(start);
    std::vector<std::vector<uint8_t>> dacs;
    harness_->on_frame = [&](const OfflineFrame& f) {
      dacs.emplace_back(f.dac->colours.begin(), f.dac->colours.begin() + 492);
    };
    const int64_t frames = harness_->run(warp_scene);
    if (start == 2625) {
      EXPECT_EQ(frames, 1 + 31);  // phase 1 at 2625, then 2626..2656
    } else {
      ASSERT_EQ(frames, 2);
      EXPECT_EQ(0, std::memcmp(dacs[1].data(), &black_fades[31][0][0], 492));
    }
  }
}

TEST(WarpEscape, EndsEitherPhase) {
  const std::vector<uint8_t> picture = scrambled_picture();
  for (int32_t start : {2000, 2630}) {
    // Escape leads to shutdown, which releases the buffers: a fresh harness
    // for each case.
    SceneHarness harness(&picture);
    harness.set_ticks(start);
    harness.backend().press_escape_at_frame(1);
    EXPECT_EQ(harness.run(warp_scene), 2) << start;
    EXPECT_TRUE(harness.escaped()) << start;
  }
}

}  // namespace
