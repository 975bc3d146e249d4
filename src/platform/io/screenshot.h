// Screenshots of the live show: the 320x200 indexed frame with its palette,
// and the picture as seen, upscaled to 4:3.
#pragma once

#include <ctime>
#include <string>
#include <vector>

struct Dac;

// A picture seen instead of the frame (a "how it's made" view): RGB,
// width * 3 bytes a row.
struct ScreenshotPicture {
  const unsigned char* rgb;
  int width, height;
};

// Writes PREFIX.png (indexed) and PREFIX-4x3.png (1280x960 RGB) where PREFIX
// is dir/moonlark-YYYYMMDD-HHMMSS (with -2, -3... if taken), and with `seen`
// PREFIX-view.png besides. Returns the names written, or an empty list with
// `error` set.
std::vector<std::string> write_screenshot(const std::string& dir, const unsigned char* pixels,
                                          const Dac& dac, std::time_t when, std::string* error,
                                          const ScreenshotPicture* seen = nullptr);
// The 4:3 RGB picture of a frame: each source row covers 960/200 output rows,
// each column 4 output columns, nearest neighbour.
std::vector<unsigned char> upscale_4x3(const unsigned char* pixels, const Dac& dac, int width,
                                       int height);
