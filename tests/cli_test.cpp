// The moonlark command line: the frames output and option handling, run as a
// user would run the program.
#include <png.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "support/fixtures.h"

namespace {

struct Result {
  int code;
  std::string out;
};

// Runs moonlark with the arguments; captures stdout and stderr together. A
// run that outlives `seconds` is ended (status 124): an option check that
// lets a bad value through must not play the whole show.
Result moonlark(const std::string& args, int seconds = 120) {
  std::string cmd = "timeout " + std::to_string(seconds) + " " + MOONLARK_EXE + " " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

struct Png {
  int width = 0, height = 0, color_type = -1, bit_depth = 0;
  std::vector<png_color> palette;
  std::vector<uint8_t> pixels;
};

Png read_png(const std::string& path) {
  Png result;
  FILE* fp = std::fopen(path.c_str(), "rb");
  if (!fp) return result;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(fp);
    return Png{};
  }
  png_init_io(png, fp);
  png_read_info(png, info);
  result.width = static_cast<int>(png_get_image_width(png, info));
  result.height = static_cast<int>(png_get_image_height(png, info));
  result.color_type = png_get_color_type(png, info);
  result.bit_depth = png_get_bit_depth(png, info);
  png_colorp plte;
  int count = 0;
  if (png_get_PLTE(png, info, &plte, &count)) result.palette.assign(plte, plte + count);
  result.pixels.resize(static_cast<size_t>(result.width) * result.height);
  for (int y = 0; y < result.height; ++y) png_read_row(png, result.pixels.data() + y * result.width, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(fp);
  return result;
}

class Cli : public testing::Test {
 protected:
  TempDir data;
  TempDir out;
  void SetUp() override { data.write("ember.cmp", test_picture()); }
  std::string data_arg() const { return "--data-dir " + data.path() + " "; }
};

TEST_F(Cli, FramesWritesIndexedPngsWithTheDacPaletteAndACsv) {
  // Frames 140..142 hold the first title card at full brightness.
  Result r = moonlark(data_arg() + "frames " + out.path() + " --from 140 --to 142");
  ASSERT_EQ(r.code, 0) << r.out;
  std::ifstream csv(out.file("frames.csv"));
  std::stringstream text;
  text << csv.rdbuf();
  EXPECT_EQ(text.str(), "frame,ticks,step\n140,140,title_cards\n141,141,title_cards\n142,142,title_cards\n");
  EXPECT_FALSE(std::ifstream(out.file("000139.png")).good());
  EXPECT_FALSE(std::ifstream(out.file("000143.png")).good());
  Png png = read_png(out.file("000141.png"));
  ASSERT_EQ(png.width, 320);
  ASSERT_EQ(png.height, 200);
  EXPECT_EQ(png.color_type, PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(png.bit_depth, 8);
  ASSERT_EQ(png.palette.size(), 256u);
  // Card 1 holds the last fade-in level, 63: colour i is grey (i * 63 * 8) >> 8,
  // written to 8 bits as (c << 2) | (c >> 4).
  for (int i = 0; i < 32; ++i) {
    int c = (i * 63 * 8) >> 8;
    EXPECT_EQ(png.palette[i].red, (c << 2) | (c >> 4)) << i;
    EXPECT_EQ(png.palette[i].green, png.palette[i].red);
  }
  // Colour 255 is white from start-up.
  EXPECT_EQ(png.palette[255].red, 255);
  // The card's ink is on screen, the border is background.
  int ink = 0;
  for (uint8_t p : png.pixels) ink += p > 0;
  EXPECT_GT(ink, 300);
  EXPECT_EQ(png.pixels[0], 0);
}

TEST_F(Cli, OptionsBehaveAsUsersExpect) {
  // None of these starts a show: each ends at once.
  const auto moonlark = [](const std::string& args) { return ::moonlark(args, 10); };
  Result help = moonlark("--help");
  EXPECT_EQ(help.code, 0);
  for (const char* option : {"--no-sound", "--audio-device", "--list-audio-devices", "--fullscreen",
                             "--scale", "--data-dir", "--version", "frames"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  Result version = moonlark("--version");
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out.rfind("moonlark ", 0), 0u) << version.out;
  Result wrong = moonlark("--no-such-option");
  EXPECT_EQ(wrong.code, 2);
  EXPECT_NE(wrong.out.find("usage"), std::string::npos) << wrong.out;
  EXPECT_EQ(moonlark("--scale 0").code, 2);
  EXPECT_EQ(moonlark("frames").code, 2) << "frames needs a directory";
}

TEST_F(Cli, FailuresExitWithOneAndLeaveNothingClaimingSuccess) {
  struct Case { std::string args; const char* says; };
  const Case cases[] = {
      {"--data-dir " + data.path() + "/missing frames " + out.path(), "does not exist"},
      {data_arg() + "frames " + data.file("ember.cmp") + "/frames", "not a directory"},
  };
  for (const Case& c : cases) {
    Result r = moonlark(c.args);
    EXPECT_EQ(r.code, 1) << c.args;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
  }
  TempDir short_data;
  short_data.write("ember.cmp", test_picture(1000));
  Result r = moonlark("--data-dir " + short_data.path() + " frames " + out.path());
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("ember.cmp"), std::string::npos) << r.out;
  EXPECT_FALSE(std::ifstream(out.file("frames.csv")).good());
}

}  // namespace
