/*
 * Scales tones to the index range, then rounds pixel by pixel, passing each rounding error on to
 * neighbours not yet visited.
 */
#include "dither.h"

#include <cmath>

std::vector<uint8_t> diffuse_to_indices(const std::vector<double>& tones, int width, int height,
                                        int max_index) {
  std::vector<double> value(tones.size());
  for (size_t i = 0; i < tones.size(); ++i) value[i] = tones[i] * max_index;
  std::vector<uint8_t> out(tones.size());
  for (int y = 0; y < height; ++y) {
    const bool forward = y % 2 == 0;
    const int step = forward ? 1 : -1;
    for (int n = 0; n < width; ++n) {
      const int x = forward ? n : width - 1 - n;
      const size_t p = static_cast<size_t>(y) * width + x;
      double v = value[p];
      long q = std::lrint(v);
      q = q < 0 ? 0 : q > max_index ? max_index : q;
      out[p] = static_cast<uint8_t>(q);
      // With max_index 31, tone 0.5 is 15.5 and rounds to 16; the error of -0.5 lowers the next
      // pixel by 0.21875.
      const double error = v - static_cast<double>(q);
      auto spread = [&](int dx, int dy, double weight) {
        const int nx = x + dx, ny = y + dy;
        // Shares that fall outside the image are dropped, not redistributed.
        if (nx < 0 || nx >= width || ny >= height) return;
        value[static_cast<size_t>(ny) * width + nx] += error * weight;
      };
      spread(step, 0, 7.0 / 16);
      spread(-step, 1, 3.0 / 16);
      spread(0, 1, 5.0 / 16);
      spread(step, 1, 1.0 / 16);
    }
  }
  return out;
}
