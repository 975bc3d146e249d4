// The presenter's own scaling at 1440x1080 (a 1920x1080 screen at 4:3):
// sharp gives every source column the same width, blending only one output
// pixel at each edge; nearest is the picture Moonlark always showed.
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "platform/live/picture_scaler.h"
#include "platform/live/presenter.h"

namespace {

constexpr int kW = 1440, kH = 1080;

// A test pattern: each source column (or row) in its own colour index.
std::vector<uint32_t> scaled(ScaleFilter filter, bool by_columns) {
  std::vector<uint8_t> pixels(64000);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) pixels[y * 320 + x] = static_cast<uint8_t>(by_columns ? x & 1 : y & 1);
  uint32_t argb[256] = {};
  argb[0] = 0xFF000000u;
  argb[1] = 0xFFFFFFFFu;
  std::vector<uint32_t> out(static_cast<size_t>(kW) * kH);
  std::vector<uint32_t> rows;
  scale_picture(pixels.data(), argb, axis_samples(320, kW, filter), axis_samples(200, kH, filter),
                reinterpret_cast<uint8_t*>(out.data()), kW * 4, &rows);
  return out;
}

// How much of each source column (or row) the output shows along one line:
// white counts 1, black 0, a blend its share, over alternating columns.
std::vector<double> coverage(const std::vector<uint32_t>& out, bool by_columns, int* blended) {
  int n = by_columns ? 320 : 200, len = by_columns ? kW : kH;
  std::vector<double> white(len);
  for (int i = 0; i < len; ++i) {
    uint32_t p = by_columns ? out[static_cast<size_t>(kH / 2) * kW + i] : out[static_cast<size_t>(i) * kW + kW / 2];
    white[i] = (p & 0xFF) / 255.0;
  }
  // Source k is white for odd k: its width is the white it gives, and the
  // even ones take the rest of their stretch.
  std::vector<double> width(n, 0);
  *blended = 0;
  double per = static_cast<double>(len) / n;
  for (int i = 0; i < len; ++i) {
    if (white[i] > 0 && white[i] < 1) ++*blended;
    int k = static_cast<int>(i / per);
    if (k >= n) k = n - 1;
    // Attribute the output pixel to the odd (white) source near it.
    int odd = k | 1;
    if (odd < n) width[odd] += white[i];
  }
  std::vector<double> odd_widths;
  for (int k = 1; k + 1 < n; k += 2) odd_widths.push_back(width[k]);
  return odd_widths;
}

TEST(PictureScaler, SharpGivesEverySourceColumnAndRowTheSameWidth) {
  for (bool by_columns : {true, false}) {
    int blended = 0;
    auto widths = coverage(scaled(ScaleFilter::kSharp, by_columns), by_columns, &blended);
    double lo = widths[0], hi = widths[0];
    for (double w : widths) lo = std::min(lo, w), hi = std::max(hi, w);
    double expected = (by_columns ? kW / 320.0 : kH / 200.0);
    // Every column covers 4.5 output pixels (rows 5.4) to within the share
    // of the one blended pixel at its edges.
    EXPECT_NEAR(lo, expected, 1.0) << (by_columns ? "columns" : "rows");
    EXPECT_NEAR(hi, expected, 1.0) << (by_columns ? "columns" : "rows");
    EXPECT_LT(hi - lo, 1.0) << (by_columns ? "columns" : "rows");
    // Only edges blend: one or two output pixels where two source pixels
    // meet (the linear step spans 1.125 columns, 1.08 rows here).
    int edges = by_columns ? 319 : 199;
    EXPECT_LE(blended, 2 * edges);
    EXPECT_GE(blended, edges);
  }
}

TEST(PictureScaler, NearestColumnsComeOutFourAndFivePixelsWide) {
  // What sharp mends: at 4.5 output pixels per source column, nearest
  // gives whole runs of 4 and 5.
  std::vector<uint32_t> out = scaled(ScaleFilter::kNearest, true);
  const uint32_t* row = out.data() + static_cast<size_t>(kH / 2) * kW;
  std::vector<int> runs;
  int run = 1;
  for (int x = 1; x < kW; ++x) {
    if (row[x] == row[x - 1]) {
      ++run;
      continue;
    }
    EXPECT_TRUE(row[x] == 0xFF000000u || row[x] == 0xFFFFFFFFu);  // nothing blended
    runs.push_back(run);
    run = 1;
  }
  runs.push_back(run);
  ASSERT_EQ(runs.size(), 320u);
  int fours = 0, fives = 0;
  for (int r : runs) {
    EXPECT_TRUE(r == 4 || r == 5) << r;
    fours += r == 4;
    fives += r == 5;
  }
  EXPECT_EQ(fours, 160);
  EXPECT_EQ(fives, 160);
}

TEST(PictureScaler, NearestIsTodaysPictureExactly) {
  // Output pixel (x, y) shows source (x * 320 / w, y * 200 / h).
  std::vector<uint8_t> pixels(64000);
  for (int i = 0; i < 64000; ++i) pixels[i] = static_cast<uint8_t>(i * 7 + i / 320);
  uint32_t argb[256];
  for (int i = 0; i < 256; ++i) argb[i] = 0xFF000000u | (i * 0x010203u);
  for (auto [w, h] : {std::pair{1440, 1080}, std::pair{960, 720}, std::pair{333, 251}}) {
    std::vector<uint32_t> out(static_cast<size_t>(w) * h);
    std::vector<uint32_t> rows;
    scale_picture(pixels.data(), argb, axis_samples(320, w, ScaleFilter::kNearest),
                  axis_samples(200, h, ScaleFilter::kNearest), reinterpret_cast<uint8_t*>(out.data()), w * 4, &rows);
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        wrong += out[static_cast<size_t>(y) * w + x] != argb[pixels[(y * 200 / h) * 320 + x * 320 / w]];
    EXPECT_EQ(wrong, 0) << w << "x" << h;
  }
}

TEST(PictureScaler, SharpAtAWholeMultipleIsNearest) {
  auto sharp = axis_samples(320, 1280, ScaleFilter::kSharp);
  auto nearest = axis_samples(320, 1280, ScaleFilter::kNearest);
  EXPECT_EQ(sharp.index, nearest.index);
  EXPECT_EQ(sharp.weight, nearest.weight);
}

TEST(PictureScaler, BlendedRowsMixTheTwoRowsByTheirWeight) {
  // Two source rows of many colours; every blended output row lies between
  // them channel by channel, as (p * (256 - w) + q * w + 128) >> 8.
  std::vector<uint8_t> pixels(64000);
  for (int x = 0; x < 320; ++x) pixels[x] = static_cast<uint8_t>(x), pixels[320 + x] = static_cast<uint8_t>(255 - x);
  uint32_t argb[256];
  for (int i = 0; i < 256; ++i) argb[i] = 0xFF000000u | (i * 0x010305u & 0xFFFFFFu);
  const int w = 333, h = 1080;
  AxisSamples xs = axis_samples(320, w, ScaleFilter::kNearest), ys = axis_samples(200, h, ScaleFilter::kSharp);
  std::vector<uint32_t> out(static_cast<size_t>(w) * h), rows;
  scale_picture(pixels.data(), argb, xs, ys, reinterpret_cast<uint8_t*>(out.data()), w * 4, &rows);
  int checked = 0;
  for (int y = 0; y < h && ys.index[y] == 0; ++y) {
    if (!ys.weight[y]) continue;
    for (int x = 0; x < w; ++x) {
      uint32_t p = argb[pixels[xs.index[x]]], q = argb[pixels[320 + xs.index[x]]], got = out[static_cast<size_t>(y) * w + x];
      for (int shift : {0, 8, 16, 24}) {
        uint32_t a = p >> shift & 0xFF, b = q >> shift & 0xFF;
        EXPECT_EQ(got >> shift & 0xFF, (a * (256 - ys.weight[y]) + b * ys.weight[y] + 128) >> 8) << x << "," << y;
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);
}

TEST(IntegerScale, EveryRowAndColumnHasTheSameWholeSize) {
  struct Case { int w, h, kx, ky; };
  for (Case c : {Case{1600, 1200, 5, 6}, Case{960, 720, 3, 3}, Case{1920, 1080, 5, 5}, Case{1280, 1024, 4, 5},
                 Case{320, 200, 1, 1}, Case{3840, 2160, 10, 10}}) {
    Rect r = picture_rect(c.w, c.h, ScaleMode::kInteger);
    EXPECT_EQ(r.w, 320 * c.kx) << c.w << "x" << c.h;
    EXPECT_EQ(r.h, 200 * c.ky) << c.w << "x" << c.h;
    EXPECT_LE(r.w, c.w);
    EXPECT_LE(r.h, c.h);
    // The rows' heights and the columns' widths as the scaler draws them.
    for (auto [source, out, k] : {std::tuple{200, r.h, c.ky}, std::tuple{320, r.w, c.kx}}) {
      AxisSamples s = axis_samples(source, out, ScaleFilter::kNearest);
      std::vector<int> size(source, 0);
      for (int i : s.index) ++size[i];
      for (int n : size) EXPECT_EQ(n, k) << c.w << "x" << c.h;
    }
  }
  // Too small for 320x200: the 4:3 fit.
  Rect small = picture_rect(300, 225, ScaleMode::kInteger);
  EXPECT_EQ(small.w, 300);
  EXPECT_EQ(small.h, 225);
}

// At sizes that are no whole multiple, the last output column and row show
// source column 319 and row 199, unblended, and nothing past the picture is
// read: the source sits in a larger buffer whose row 200 holds a colour no
// pixel of the picture has.
TEST(PictureScaler, TheLastOutputColumnAndRowComeFromTheLastSourceOnes) {
  // The picture's colours have no blue, so any blue in the output came
  // from past the picture; the last column is full red, the last row full
  // green (their corner both), so a blend with column 318 or row 198 shows.
  constexpr uint32_t kInside = 0xFF000000u, kLastColumn = 0xFFFF0000u, kLastRow = 0xFF00FF00u,
                     kCorner = 0xFFFFFF00u, kPastTheEnd = 0xFF0000FFu;
  std::vector<uint8_t> buffer(64000 + 2 * 320, 4);  // rows 200 and 201: colour 4
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) buffer[y * 320 + x] = static_cast<uint8_t>((x == 319 ? 1 : 0) | (y == 199 ? 2 : 0));
  uint32_t argb[256] = {kInside, kLastColumn, kLastRow, kCorner, kPastTheEnd};
  const std::pair<int, int> sizes[] = {{321, 201}, {777, 601}, {1000, 750}, {1366, 1079}, {1919, 1199}, {959, 719}};
  for (ScaleFilter filter : {ScaleFilter::kSharp, ScaleFilter::kNearest}) {
    for (auto [w, h] : sizes) {
      SCOPED_TRACE(testing::Message() << (filter == ScaleFilter::kSharp ? "sharp " : "nearest ") << w << "x" << h);
      const AxisSamples xs = axis_samples(320, w, filter), ys = axis_samples(200, h, filter);
      for (int i = 0; i < w; ++i) ASSERT_LT(xs.index[i] + (xs.weight[i] > 0), 320) << "column " << i;
      for (int i = 0; i < h; ++i) ASSERT_LT(ys.index[i] + (ys.weight[i] > 0), 200) << "row " << i;
      std::vector<uint32_t> out(static_cast<size_t>(w) * h);
      std::vector<uint32_t> rows;
      scale_picture(buffer.data(), argb, xs, ys, reinterpret_cast<uint8_t*>(out.data()), w * 4, &rows);
      auto at = [&](int x, int y) { return out[static_cast<size_t>(y) * w + x]; };
      EXPECT_EQ(at(w - 1, h - 1), kCorner);
      for (int y = 0; y < h; ++y) ASSERT_EQ(at(w - 1, y) & 0xFF0000u, 0xFF0000u) << "last column, row " << y;
      for (int x = 0; x < w; ++x) ASSERT_EQ(at(x, h - 1) & 0x00FF00u, 0x00FF00u) << "last row, column " << x;
      for (size_t p = 0; p < out.size(); ++p) ASSERT_EQ(out[p] & 0xFFu, 0u) << "row 200 was read, at " << p;
    }
  }
}

// Sharp samples each output pixel at its centre: (i + 0.5) * source / out
// on the source, less half a pixel to count from the source pixels' centres,
// on the whole-multiple picture. Worked by hand at ratios that are no whole
// multiple; a centre shifted by half a pixel either way moves every entry.
struct CentreCase {
  int source, out, pixel;
  int index, weight;  // the source pixel taken, and the share of the next one
};
const CentreCase kCentreCases[] = {
    // 1.5x (no whole multiple above 1): centre i is at (i + 0.5) / 1.5.
    {320, 480, 0, 0, 0},      // 0.33: before source 0's centre, so source 0 alone
    {320, 480, 1, 0, 128},    // 1.0: halfway between the centres of 0 and 1
    {320, 480, 2, 1, 43},     // 1.67: a sixth past the centre of 1 (256 / 6)
    {320, 480, 3, 1, 213},    // 2.33: five sixths
    {320, 480, 4, 2, 128},    // 3.0
    {320, 480, 479, 319, 0},  // 319.67: past the last centre
    {200, 300, 1, 0, 128},    // the same for rows
    {200, 300, 2, 1, 43},
    {200, 300, 299, 199, 0},
    // 2.25x: doubled to 640, then 8/9 of a doubled pixel per output pixel.
    {320, 720, 1, 0, 0},      // 1.33 - 0.5 on the doubled picture: inside source 0
    {320, 720, 2, 0, 185},    // 2.22 - 0.5 = 1.72: 0.72 of the way from doubled 1 (source 0) to 2 (source 1)
    {320, 720, 3, 1, 0},
    {320, 720, 4, 1, 128},    // 4.0 - 0.5: halfway from doubled 3 (source 1) to 4 (source 2)
    {320, 720, 719, 319, 0},
    // 4.5x: four times, then 8/9 again; 5.4x for rows: five times, 25/27.
    {320, 1440, 3, 0, 0},
    {320, 1440, 4, 0, 128},   // 4.0 - 0.5: between the fourfold pixels 3 (source 0) and 4 (source 1)
    {320, 1440, 5, 1, 0},
    {200, 1080, 4, 0, 0},
    {200, 1080, 5, 0, 152},   // 5.09 - 0.5 = 4.59: 0.59 from fivefold 4 (source 0) to 5 (source 1)
    {200, 1080, 6, 1, 0},
    {200, 1080, 1079, 199, 0},
};

TEST(PictureScaler, SharpTakesEachOutputPixelFromItsCentre) {
  for (const CentreCase& c : kCentreCases) {
    const bool columns = c.source == 320;
    SCOPED_TRACE(testing::Message() << (columns ? "column " : "row ") << c.pixel << " of " << c.out);
    const AxisSamples s = axis_samples(c.source, c.out, ScaleFilter::kSharp);
    EXPECT_EQ(s.index[c.pixel], c.index);
    EXPECT_EQ(s.weight[c.pixel], c.weight);
    // The same in a scaled picture of one-pixel stripes across that axis,
    // black on even source pixels and white on odd: the output pixel's grey
    // is the two stripes' blend by that weight.
    std::vector<uint8_t> stripes(64000);
    for (int p = 0; p < 64000; ++p) stripes[p] = static_cast<uint8_t>((columns ? p % 320 : p / 320) & 1);
    const uint32_t argb[256] = {0xFF000000u, 0xFFFFFFFFu};
    const int w = columns ? c.out : 480, h = columns ? 300 : c.out;
    std::vector<uint32_t> out(static_cast<size_t>(w) * h), rows;
    scale_picture(stripes.data(), argb, axis_samples(320, w, ScaleFilter::kSharp),
                  axis_samples(200, h, ScaleFilter::kSharp), reinterpret_cast<uint8_t*>(out.data()), w * 4, &rows);
    const uint32_t got = columns ? out[static_cast<size_t>(h / 2) * w + c.pixel] : out[static_cast<size_t>(c.pixel) * w + w / 2];
    const uint32_t from = (c.index & 1) ? 255 : 0, next = (c.index & 1) ? 0 : 255;
    EXPECT_EQ(got & 0xFF, (from * (256 - c.weight) + next * c.weight + 128) >> 8);
  }
}

// A single white column on black, scaled sharp: the white's centre of mass
// along the row is where the column's centre lands, (k + 0.5) * w / 320,
// within a fifteenth of an output pixel at every width; a sample centre off
// by half a pixel moves it by half an output pixel or more.
TEST(PictureScaler, ASharpColumnIsCentredWhereItsCentreLands) {
  const uint32_t argb[256] = {0xFF000000u, 0xFFFFFFFFu};
  for (int w : {333, 480, 720, 1000, 1366, 1440, 1919}) {
    const AxisSamples xs = axis_samples(320, w, ScaleFilter::kSharp), ys = axis_samples(200, 200, ScaleFilter::kSharp);
    for (int column : {1, 37, 160, 318}) {
      std::vector<uint8_t> pixels(64000, 0);
      for (int y = 0; y < 200; ++y) pixels[y * 320 + column] = 1;
      std::vector<uint32_t> out(static_cast<size_t>(w) * 200), rows;
      scale_picture(pixels.data(), argb, xs, ys, reinterpret_cast<uint8_t*>(out.data()), w * 4, &rows);
      double mass = 0, moment = 0;
      for (int x = 0; x < w; ++x) {
        const double white = out[static_cast<size_t>(100) * w + x] & 0xFF;
        mass += white;
        moment += white * (x + 0.5);
      }
      ASSERT_GT(mass, 0) << "column " << column << " at " << w;
      EXPECT_NEAR(moment / mass, (column + 0.5) * w / 320.0, 1.0 / 15) << "column " << column << " at " << w;
    }
  }
}

}  // namespace
