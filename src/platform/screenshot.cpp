/*
 * Saves a frame twice under a name made from the local time: the indexed 320x200 picture, then a
 * 1280x960 RGB copy in 4:3 shape. The returned list names the files that were written, so it still
 * holds the first when the second fails.
 */
#include "platform/screenshot.h"

#include <sys/stat.h>

#include "platform/backend.h"
#include "platform/png_writer.h"

std::vector<unsigned char> upscale_4x3(const unsigned char* pixels, const Dac& dac, int width,
                                       int height) {
  std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    // Rounds down to the nearest source row: at 960 rows, output rows 0 to 4 show row 0, 5 to 9
    // row 1, and 959 row 199.
    int sy = y * 200 / height;
    for (int x = 0; x < width; ++x) {
      int sx = x * 320 / width;
      int c = pixels[sy * 320 + sx];
      unsigned char* out = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      for (int k = 0; k < 3; ++k) out[k] = dac_to_rgb8(dac.colours[c * 3 + k]);
    }
  }
  return rgb;
}

std::vector<std::string> write_screenshot(const std::string& dir, const unsigned char* pixels,
                                          const Dac& dac, std::time_t when, std::string* error) {
  char stamp[32];
  std::tm local{};
  localtime_r(&when, &local);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string prefix = dir + "/moonlark-" + stamp;
  struct stat st {};
  // A further shot in the same second gets -2, then -3.
  for (int n = 2; stat((prefix + ".png").c_str(), &st) == 0; ++n)
    prefix = dir + "/moonlark-" + stamp + "-" + std::to_string(n);
  std::string indexed = prefix + ".png";
  std::string scaled = prefix + "-4x3.png";
  if (!write_indexed_png(indexed, pixels, dac, error)) return {};
  std::vector<unsigned char> rgb = upscale_4x3(pixels, dac, 1280, 960);
  if (!write_rgb_png(scaled, rgb.data(), 1280, 960, error)) return {indexed};
  return {indexed, scaled};
}
