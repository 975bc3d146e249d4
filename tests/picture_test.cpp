// The scene picture data/ember.cmp: its format, its range of tones, its
// detail at every scale (the distortion scenes need both broad shapes and fine
// texture to read), and that it is exactly what tools/picture generates.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 320, kHeight = 200;

std::vector<uint8_t> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> committed_picture() {
  return read_bytes(std::filesystem::path(MOONLARK_SOURCE_DIR) / "data/ember.cmp");
}

TEST(ScenePicture, IsAFullFrameOfMainPaletteIndices) {
  const std::vector<uint8_t> picture = committed_picture();
  ASSERT_EQ(picture.size(), 64000u);
  std::set<int> used;
  for (size_t i = 0; i < picture.size(); ++i) {
    ASSERT_LE(picture[i], 163) << "pixel " << i;
    used.insert(picture[i]);
  }
  // Both ends of the palette: deep shadow and the brightest highlights.
  EXPECT_LE(*used.begin(), 8);
  EXPECT_GE(*used.rbegin(), 155);
  // Dithered tones, not a few flat bands.
  EXPECT_GE(used.size(), 120u);
}

// Mean absolute difference between horizontally and vertically neighbouring
// block means, for blocks of size x size pixels: how much the picture changes
// at that scale.
double contrast_at_scale(const std::vector<uint8_t>& picture, int size) {
  const int cols = kWidth / size, rows = kHeight / size;
  std::vector<double> mean(static_cast<size_t>(cols) * rows, 0.0);
  for (int y = 0; y < rows * size; ++y)
    for (int x = 0; x < cols * size; ++x)
      mean[(y / size) * cols + x / size] += picture[y * kWidth + x];
  for (double& m : mean) m /= size * size;
  double sum = 0;
  int count = 0;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      if (c + 1 < cols) sum += std::abs(mean[r * cols + c] - mean[r * cols + c + 1]), ++count;
      if (r + 1 < rows) sum += std::abs(mean[r * cols + c] - mean[(r + 1) * cols + c]), ++count;
    }
  return sum / count;
}

TEST(ScenePicture, HasDetailAtEveryScale) {
  const std::vector<uint8_t> picture = committed_picture();
  ASSERT_EQ(picture.size(), 64000u);
  // Thresholds well below the picture's own values, well above what a flat,
  // smoothly graded or blurred frame would give.
  const struct {
    int size;
    double least;
  } scales[] = {{1, 1.5}, {4, 2.5}, {10, 4.0}, {40, 10.0}};
  for (const auto& s : scales)
    EXPECT_GE(contrast_at_scale(picture, s.size), s.least) << "blocks of " << s.size;
}

TEST(PictureTool, RegeneratesTheCommittedPictureExactly) {
  const auto out = std::filesystem::temp_directory_path() /
                   ("moonlark_picture_" + std::to_string(::getpid()));
  std::filesystem::remove_all(out);
  const std::string command = std::string("\"") + MOONLARK_PICTURE_TOOL + "\" \"" + out.string() + "\"";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::vector<uint8_t> generated = read_bytes(out / "data/ember.cmp");
  ASSERT_EQ(generated.size(), 64000u);
  EXPECT_TRUE(generated == committed_picture())
      << "data/ember.cmp differs from the tool's output; rerun the tool";
  // The preview in docs/ (docs/architecture.md shows it) is the tool's too, byte for byte.
  const std::vector<uint8_t> preview = read_bytes(out / "docs/ember.png");
  ASSERT_FALSE(preview.empty());
  EXPECT_TRUE(preview == read_bytes(std::filesystem::path(MOONLARK_SOURCE_DIR) / "docs/ember.png"))
      << "docs/ember.png differs from the tool's output; rerun the tool";
  std::filesystem::remove_all(out);
}

}  // namespace
