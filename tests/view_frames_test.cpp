// `moonlark frames DIR --view NAME`: the view's RGB pictures for the frames
// whose scene has it, run as a user would run it.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "support/fixtures.h"
#include "support/run_command.h"

namespace {

using Result = CommandResult;  // code, and stdout and stderr together

Result moonlark(const std::string& args) {
  return run_command("timeout 120 " + std::string(MOONLARK_EXE) + " " + args);
}

struct PngHead {
  int width = 0, height = 0, color_type = -1;
};

PngHead head_of(const std::string& path) {
  PngHead h;
  FILE* fp = std::fopen(path.c_str(), "rb");
  if (!fp) return h;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (!setjmp(png_jmpbuf(png))) {
    png_init_io(png, fp);
    png_read_info(png, info);
    h = {static_cast<int>(png_get_image_width(png, info)), static_cast<int>(png_get_image_height(png, info)),
         png_get_color_type(png, info)};
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(fp);
  return h;
}

std::string text_of(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool exists(const std::string& path) { return std::ifstream(path).good(); }

TEST(ViewFrames, WritesTheViewAsRgbPicturesOfTheSizeAskedForOnlyWhereTheSceneHasIt) {
  struct Case {
    const char* args;
    int width, height;
    const char* written;  // a frame that must be there
    const char* skipped;  // one that must not (another scene, or out of range)
  };
  // Frames 1776/1777: the blob's last frame and the warp's first.
  const Case cases[] = {
      {"--view grid --from 1776 --to 1778", 1280, 960, "001777.png", "001776.png"},
      {"--view points --from 1776 --to 1778 --size 160x120", 160, 120, "001776.png", "001777.png"},
      {"--view palette --from 1776 --to 1777 --size 200x100", 200, 100, "001777.png", "001778.png"},
  };
  for (const Case& c : cases) {
    TempDir out;
    const Result r = moonlark("frames " + out.path() + " " + c.args);
    ASSERT_EQ(r.code, 0) << c.args << "\n" << r.out;
    const PngHead h = head_of(out.file(c.written));
    EXPECT_EQ(h.width, c.width) << c.args;
    EXPECT_EQ(h.height, c.height) << c.args;
    EXPECT_EQ(h.color_type, PNG_COLOR_TYPE_RGB) << c.args;
    EXPECT_FALSE(exists(out.file(c.skipped))) << c.args;
    // frames.csv lists the pictures written, no others.
    const std::string csv = text_of(out.file("frames.csv"));
    auto row = [](const char* png) { return "\n" + std::to_string(std::stoi(std::string(png, 6))) + ","; };
    EXPECT_NE(csv.find(row(c.written)), std::string::npos) << csv;
    EXPECT_EQ(csv.find(row(c.skipped)), std::string::npos) << csv;
  }
}

TEST(ViewFrames, RefusesAViewNoSceneHasAndABadSizeBeforeDrawing) {
  const std::pair<const char*, const char*> cases[] = {
      {"--view nosuch", "no scene has a view called nosuch"},
      {"--view grid --size 1280", "is not WIDTHxHEIGHT"},
      {"--view grid --size 99x75", "even width and height"},
  };
  for (const auto& [args, message] : cases) {
    TempDir out;
    const Result r = moonlark("frames " + out.path() + " " + args);
    EXPECT_EQ(r.code, 2) << args << "\n" << r.out;
    EXPECT_NE(r.out.find(message), std::string::npos) << args << "\n" << r.out;
    EXPECT_FALSE(exists(out.file("frames.csv"))) << args;
  }
}

}  // namespace
