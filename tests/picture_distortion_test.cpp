// The shared picture-distortion routines over small fixtures of our own: the
// shared buffers are plain pointers, so each test points them at its arrays.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "frame/shared.h"
#include "scenes/picture/picture_distortion.h"
#include "scenes/picture/picture_distortion_plain.h"
#include "support/own_buffers.h"

namespace {

// The forms frames use and the ones they choose between, each held to the
// plain form.
struct SmoothForm {
  const char* name;
  void (*run)(int, int);
};
const SmoothForm kSmoothForms[] = {
    {"smooth_heights", smooth_heights},
    {"smooth_heights_scalar", smooth_heights_scalar},
#if defined(__SSE2__)
    {"smooth_heights_sse2", smooth_heights_sse2},
#endif
};
struct RefractForm {
  const char* name;
  void (*run)();
};
const RefractForm kRefractForms[] = {
    {"refract_picture", refract_picture},
    {"refract_picture_scalar", refract_picture_scalar},
#if defined(__SSE2__)
    {"refract_picture_sse2", refract_picture_sse2},
#endif
};

struct TableRow {
  int index;
  uint16_t value;
};

TEST(SqrtMantissaTable, SampleRows) {
  const TableRow rows[] = {{0, 0},   {1, 0},   {2, 0},   {3, 1},   {64, 28},
                           {127, 52}, {128, 53}, {129, 53}, {192, 93}, {255, 127}};
  for (const TableRow& row : rows) {
    EXPECT_EQ(sqrt_mantissa_table[row.index], row.value) << "entry " << row.index;
  }
}

TEST(SqrtMantissaTable, EveryEntryIsTheFlooredMantissaOfTheRoot) {
  for (int i = 0; i < 256; ++i) {
    const long double m = i < 128 ? 1.0L : 2.0L;
    const long double root = std::sqrt((1.0L + (i % 128) / 128.0L) * m);
    EXPECT_EQ(sqrt_mantissa_table[i], static_cast<uint16_t>(std::floor((root - 1.0L) * 128.0L)))
        << "entry " << i;
  }
}

struct SqrtCase {
  float v;
  float root;
};

TEST(FastSqrt, Examples) {
  // 0.5 has an odd negative exponent: the half exponent must be floored (-1),
  // not truncated toward zero.
  const SqrtCase cases[] = {{2.0f, 1.4140625f}, {10.0f, 3.15625f}, {100.0f, 10.0f},
                            {35600.0f, 188.0f}, {0.0f, 0.0f},      {1.0f, 1.0f},
                            {0.5f, 0.70703125f}, {0.25f, 0.5f},    {4.0f, 2.0f}};
  for (const SqrtCase& c : cases) EXPECT_EQ(fast_sqrt(c.v), c.root) << "v = " << c.v;
}

TEST(FastSqrt, StaysWithinOneSeventhBitBelowTheTrueRoot) {
  for (int n = 1; n < 70000; n += 7) {
    const float root = fast_sqrt(static_cast<float>(n));
    const double exact = std::sqrt(static_cast<double>(n));
    ASSERT_LE(root, exact) << n;
    ASSERT_GT(root, exact * (1.0 - 1.0 / 64)) << n;
  }
}

// Buffers the routines work on, with the shared pointers aimed at them for the
// test's lifetime.
class DistortionBuffers : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int p = 0; p < 64000; ++p) picture_[p] = static_cast<uint8_t>((p * 7 + p / 320) % 164);
  }
  void fill_heights(uint32_t seed, int max_height) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> height(0, max_height);
    for (int p = 0; p < 64000; ++p) heights_[p] = static_cast<uint8_t>(height(rng));
  }

  OwnBuffers own_;
  std::vector<uint8_t>& heights_ = own_.b;
  std::vector<uint8_t>& frame_ = own_.back;
  std::vector<uint8_t>& visible_ = own_.screen;
  std::vector<uint8_t>& picture_ = own_.picture;
};

TEST_F(DistortionBuffers, SmoothingReadsNeighboursByLinearPosition) {
  // The left neighbour of (0, 14) is row 13's last pixel.
  heights_[14 * 320 - 1] = 100;
  smooth_heights_plain(14, 14);
  EXPECT_EQ(heights_[14 * 320 + 0], 24);  // (100 >> 2) - 1
  EXPECT_EQ(heights_[14 * 320 + 1], 5);   // its left is the new 24
  EXPECT_EQ(heights_[14 * 320 + 2], 0);   // never below zero
  EXPECT_EQ(heights_[14 * 320 - 1], 100);  // read, not changed
}

TEST_F(DistortionBuffers, SmoothingReadsAcrossTheRowEnd) {
  // The right neighbour of (319, 15) is the first pixel of row 16 (which is
  // also the lower neighbour of (0, 15)); row 16 is read but not changed.
  heights_[16 * 320] = 40;
  smooth_heights_plain(15, 15);
  EXPECT_EQ(heights_[15 * 320 + 0], 9);
  EXPECT_EQ(heights_[15 * 320 + 1], 1);
  EXPECT_EQ(heights_[15 * 320 + 318], 0);
  EXPECT_EQ(heights_[15 * 320 + 319], 9);
  EXPECT_EQ(heights_[16 * 320], 40);
}

TEST_F(DistortionBuffers, SmoothingUsesTheValuesAlreadyWritten) {
  // A single 200 at (50, 14) in a field of zeros. (49, 14) reads it, not yet
  // smoothed, as its right neighbour; (50, 14) itself then sees only its
  // left neighbour's smoothed value.
  heights_[14 * 320 + 50] = 200;
  smooth_heights_plain(14, 15);
  const uint8_t row14[] = {0, 49, 11, 1, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(heights_[14 * 320 + 48 + i], row14[i]) << 48 + i;
  // Row 15 reads row 14's smoothed values above it: (50, 15) = (11 + 11) / 4
  // - 1, where the unsmoothed 200 above would have given 51.
  const uint8_t row15[] = {0, 11, 4, 0, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(heights_[15 * 320 + 48 + i], row15[i]) << 48 + i;
}

struct SmoothRange {
  int first_row, last_row, max_height;
};

TEST_F(DistortionBuffers, FastSmoothingMatchesThePlainPass) {
  const SmoothRange ranges[] = {{14, 185, 104}, {15, 184, 104}, {14, 185, 255},
                                {1, 198, 255},  {100, 100, 60}, {14, 185, 3}};
  uint32_t seed = 1;
  for (const SmoothRange& r : ranges) {
    for (int trial = 0; trial < 8; ++trial, ++seed) {
      fill_heights(seed, r.max_height);
      // Smooth-ish fields as the scenes make them, and rough ones.
      if (trial % 2 == 0) {
        for (int p = 0; p < 64000; ++p) heights_[p] = static_cast<uint8_t>((heights_[p] / 8 + (p % 320) / 4 + p / 2000) % (r.max_height + 1));
      }
      const std::vector<uint8_t> original = heights_;
      smooth_heights_plain(r.first_row, r.last_row);
      const std::vector<uint8_t> expected = heights_;
      for (const auto& [name, smooth] : kSmoothForms) {
        heights_ = original;  // same storage, so buffer_b still points at it
        smooth(r.first_row, r.last_row);
        ASSERT_EQ(heights_, expected) << "rows " << r.first_row << ".." << r.last_row
                                      << " max " << r.max_height << " trial " << trial << " " << name;
      }
    }
  }
}

TEST_F(DistortionBuffers, RefractionSamplesTheDisplacedPixel) {
  // At (x, y) = (10, 50): left 9, right 2 -> dx = 7; up 1, down 4 -> dy = -3.
  const int p = 50 * 320 + 10;
  heights_[p - 1] = 9;
  heights_[p + 1] = 2;
  heights_[p - 320] = 1;
  heights_[p + 320] = 4;
  refract_picture_plain();
  EXPECT_EQ(frame_[p], picture_[47 * 320 + 17]);
  // A flat spot shows the picture in place.
  EXPECT_EQ(frame_[100 * 320 + 200], picture_[100 * 320 + 200]);
  // Rows outside the band are not drawn.
  EXPECT_EQ(frame_[14 * 320 + 5], 0);
  EXPECT_EQ(frame_[185 * 320 + 5], 0);
}

TEST_F(DistortionBuffers, RefractionAtColumnZeroCrossesIntoTheRowAbove) {
  // Column 0's left neighbour is the previous row's last pixel: dx = -80 puts
  // the sample 80 pixels before the start of the row, in the row above.
  // (The same height is the vertical neighbour of two pixels in rows 99 and
  // 101, whose samples land 80 rows away, still inside the picture.)
  const int p = 100 * 320;
  heights_[p + 1] = 80;
  refract_picture_plain();
  EXPECT_EQ(frame_[p], picture_[99 * 320 + 240]);
}

TEST_F(DistortionBuffers, FastRefractionMatchesThePlainForm) {
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    // Heights up to 14 keep every sample inside the picture, as in the scenes.
    fill_heights(seed, 14);
    refract_picture_plain();
    const std::vector<uint8_t> expected = frame_;
    for (const auto& [name, refract] : kRefractForms) {
      std::fill(frame_.begin(), frame_.end(), 0);
      refract();
      ASSERT_EQ(frame_, expected) << "seed " << seed << " " << name;
    }
  }
}

// Samples among the picture's first bytes: row 15 displaced 15 rows up
// reads row 0, so its first columns sample positions 0, 1 and 2, which the
// fast form fetches on a path of their own.
TEST_F(DistortionBuffers, FastRefractionReachesThePicturesFirstBytes) {
  fill_heights(3, 14);
  for (int x = 0; x < 40; ++x) {
    heights_[14 * 320 + x] = 0;
    heights_[15 * 320 + x] = 0;
    heights_[16 * 320 + x] = 15;
  }
  heights_[15 * 320 - 1] = 0;
  refract_picture_plain();
  const std::vector<uint8_t> expected = frame_;
  for (int x = 0; x < 39; ++x) ASSERT_EQ(expected[15 * 320 + x], picture_[x]) << "column " << x;
  for (const auto& [name, refract] : kRefractForms) {
    std::fill(frame_.begin(), frame_.end(), 0);
    refract();
    EXPECT_EQ(frame_, expected) << name;
  }
}

TEST_F(DistortionBuffers, PresentBandCopiesRows15To184Only) {
  for (int p = 0; p < 64000; ++p) frame_[p] = static_cast<uint8_t>(p % 251 + 1);
  present_band();
  for (int p = 0; p < 64000; ++p) {
    const bool in_band = p >= 4800 && p < 59200;
    ASSERT_EQ(visible_[p], in_band ? frame_[p] : 0) << p;
  }
}

}  // namespace
