// `moonlark record FILE --view NAME`: a "how it's made" view as video, at
// the picture's own size, each picture the view `frames --view` draws for
// that frame (within the encoder's loss), and the options it refuses.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/fixtures.h"
#include "support/run_command.h"

namespace {

using Result = CommandResult;  // code, and stdout and stderr together

Result run(const std::string& command) { return run_command(command); }

// Quiet decoders: what they print on stderr stays out of the pictures.
std::string decoded_grey(const std::string& input, const std::string& extra = "") {
  return run("ffmpeg -v error -i " + input + " " + extra + " -f rawvideo -pix_fmt gray - 2>/dev/null").out;
}

double mean_difference(const std::string& a, size_t at, const std::string& b) {
  double sum = 0;
  for (size_t p = 0; p < b.size(); ++p)
    sum += std::abs(static_cast<uint8_t>(a[at + p]) - static_cast<uint8_t>(b[p]));
  return sum / static_cast<double>(b.size());
}

class RecordView : public testing::Test {
 protected:
  TempDir data;
  TempDir out;
  void SetUp() override {
    // The real picture, so the warp moves visibly from frame to frame.
    std::vector<uint8_t> picture = read_file(std::string(MOONLARK_SOURCE_DIR) + "/data/ember.cmp");
    data.write("ember.cmp", picture.size() >= 64000 ? picture : test_picture());
    data.write("moonlark.xm", tiny_xm_module());
  }
  Result moonlark(const std::string& args) {
    return run("timeout 300 " + std::string(MOONLARK_EXE) + " --data-dir " + data.path() + " " + args);
  }
};

TEST_F(RecordView, AClipOfAViewHasItsSizeItsFramesAndTheViewsPictures) {
  if (run("command -v ffmpeg && command -v ffprobe").code != 0) GTEST_SKIP() << "ffmpeg and ffprobe are missing";
  // Show frames 2200..2229 of the patch warp at 640x480: 30 pictures.
  const std::string clip = out.file("grid.mp4");
  Result r = moonlark("record " + clip + " --view grid --from '#2200' --to '#2230' --size 640x480");
  ASSERT_EQ(r.code, 0) << r.out;
  Result probe = run("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                     "stream=width,height,nb_read_frames -of csv=p=0 " + clip);
  EXPECT_EQ(probe.out, "640,480,30\n");

  TempDir frames;
  ASSERT_EQ(moonlark("frames " + frames.path() + " --view grid --from 2200 --to 2202 --size 640x480").code, 0);
  const std::string video = decoded_grey(clip);
  ASSERT_EQ(video.size(), 30u * 640 * 480);
  auto view = [&](const char* name) { return decoded_grey(frames.path() + "/" + name); };
  const std::string first = view("002200.png"), second = view("002201.png"), third = view("002202.png");
  ASSERT_EQ(first.size(), 640u * 480);
  // What is left is the encoder's loss: each picture is nearer its own
  // frame's view than the next frames' views, or the plain frame.
  TempDir plain_dir;
  ASSERT_EQ(moonlark("frames " + plain_dir.path() + " --from 2200 --to 2200").code, 0);
  const std::string plain = decoded_grey(plain_dir.path() + "/002200.png", "-vf scale=640:480:flags=neighbor");
  ASSERT_EQ(plain.size(), 640u * 480);
  const double own = mean_difference(video, 0, first);
  EXPECT_LT(own, 0.8 * mean_difference(video, 0, third));
  EXPECT_LT(own, 0.8 * mean_difference(video, 0, plain));
  EXPECT_LT(mean_difference(video, 640 * 480, second), 0.8 * mean_difference(video, 640 * 480, third));
}

// A range that starts before the scene with the view keeps its frames, in
// step with the sound: those pictures are the plain frame.
TEST_F(RecordView, FramesWithoutTheViewArePlainPictures) {
  if (run("command -v ffmpeg && command -v ffprobe").code != 0) GTEST_SKIP() << "ffmpeg and ffprobe are missing";
  const std::string clip = out.file("edge.mp4");
  Result r = moonlark("record " + clip + " --view grid --from '#1770' --to '#1780' --size 640x480");
  ASSERT_EQ(r.code, 0) << r.out;
  const std::string video = decoded_grey(clip);
  ASSERT_EQ(video.size(), 10u * 640 * 480);
  TempDir plain_dir, view_dir;
  ASSERT_EQ(moonlark("frames " + plain_dir.path() + " --from 1770 --to 1779").code, 0);
  ASSERT_EQ(moonlark("frames " + view_dir.path() + " --view grid --from 1770 --to 1779 --size 640x480").code, 0);
  // 1770..1776 are the blob curve's last frames, 1777.. the patch warp's.
  const std::string plain = decoded_grey(plain_dir.path() + "/001770.png", "-vf scale=640:480:flags=neighbor");
  const std::string grid = decoded_grey(view_dir.path() + "/001779.png");
  ASSERT_EQ(plain.size(), 640u * 480);
  ASSERT_EQ(grid.size(), 640u * 480);
  EXPECT_LT(mean_difference(video, 0, plain), 1.5);
  EXPECT_LT(mean_difference(video, 9 * 640 * 480, grid), 0.8 * mean_difference(video, 0, grid));
}

TEST_F(RecordView, ViewIsRefusedForSoundAndForNamesNoSceneHas) {
  struct Case {
    std::string args;
    const char* says;
  };
  const Case cases[] = {
      {out.file("v.wav") + " --view grid", "sound file"},
      {out.file("v.mp4") + " --view gird", "no scene has a view called gird"},
  };
  for (const Case& c : cases) {
    Result r = moonlark("record " + c.args);
    EXPECT_EQ(r.code, 2) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
  }
}

}  // namespace
