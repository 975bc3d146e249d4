// moonlark_picture: renders the scene picture that most effects distort and
// writes it as data/ember.cmp (320 x 200 main_palette indices, row-major) and
// as a PNG preview, docs/ember.png.
// usage: moonlark_picture OUTPUT_ROOT
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "../common/png_writer.h"
#include "dither.h"
#include "dusk_scene.h"
#include "frame/main_palette.h"
#include "platform/dac.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 320, kHeight = 200;
// 4 x 4 samples per pixel: smooth edges on the moon, the bird and the tree.
constexpr int kSamples = 4;

std::vector<double> render(const DuskScene& scene) {
  std::vector<double> tones(kWidth * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      double sum = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx)
          sum += scene.tone(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples);
      tones[y * kWidth + x] = sum / (kSamples * kSamples);
    }
  return tones;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: moonlark_picture OUTPUT_ROOT\n");
    return 2;
  }
  const fs::path root = argv[1];
  const DuskScene scene;
  const std::vector<uint8_t> picture =
      diffuse_to_indices(render(scene), kWidth, kHeight, kMainColours - 1);

  fs::create_directories(root / "data");
  std::ofstream out(root / "data/ember.cmp", std::ios::binary);
  out.write(reinterpret_cast<const char*>(picture.data()), static_cast<std::streamsize>(picture.size()));
  out.close();

  std::vector<uint8_t> rgb;
  for (uint8_t i : picture)
    for (int c = 0; c < 3; ++c) rgb.push_back(dac_to_rgb8(main_palette[i][c]));
  fs::create_directories(root / "docs");
  if (!out || !write_rgb_png((root / "docs/ember.png").string(), kWidth, kHeight, rgb)) {
    std::fprintf(stderr, "moonlark_picture: cannot write under %s\n", root.c_str());
    return 1;
  }
  return 0;
}
