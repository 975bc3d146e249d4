#include "platform/io/screenshot.h"

#include <unistd.h>

#include "platform/backend.h"
#include "platform/files.h"
#include "platform/io/png_writer.h"
#include "platform/io/whole_file.h"

std::vector<unsigned char> upscale_4x3(const unsigned char* pixels, const Dac& dac, int width,
                                       int height) {
  std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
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
                                          const Dac& dac, std::time_t when, std::string* error,
                                          const ScreenshotPicture* seen) {
  char stamp[32];
  std::tm local{};
  local_time(when, &local);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::vector<uint8_t> indexed = encode_indexed_png(pixels, dac);
  const std::vector<unsigned char> rgb = upscale_4x3(pixels, dac, 1280, 960);
  const std::vector<uint8_t> scaled = encode_rgb_png(rgb.data(), 1280, 960);
  const std::vector<uint8_t> view = seen ? encode_rgb_png(seen->rgb, seen->width, seen->height) : std::vector<uint8_t>();
  // A screenshot never replaces a file: each name is taken only if it is
  // free when the file is renamed into place, so two shows saving in the
  // same second, or a file planted under the next name, get the next number.
  for (int n = 1; n < 1000; ++n) {
    const std::string prefix = dir + "/moonlark-" + stamp + (n > 1 ? "-" + std::to_string(n) : "");
    bool taken = false;
    if (!write_output_file(prefix + ".png", indexed, Replace::kRefused, error, &taken)) {
      if (taken) continue;
      return {};
    }
    if (!write_output_file(prefix + "-4x3.png", scaled, Replace::kRefused, error, &taken)) {
      if (!taken) return {prefix + ".png"};
      unlink((prefix + ".png").c_str());  // the pair goes under the next name
      continue;
    }
    if (!seen) return {prefix + ".png", prefix + "-4x3.png"};
    if (!write_output_file(prefix + "-view.png", view, Replace::kRefused, error, &taken)) {
      if (!taken) return {prefix + ".png", prefix + "-4x3.png"};
      unlink((prefix + ".png").c_str());  // the three go under the next name
      unlink((prefix + "-4x3.png").c_str());
      continue;
    }
    return {prefix + ".png", prefix + "-4x3.png", prefix + "-view.png"};
  }
  *error = "every name for " + dir + "/moonlark-" + stamp + " is taken";
  return {};
}
