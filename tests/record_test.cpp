// `moonlark record`: the sound file written by our own code and short videos
// checked with ffprobe (record_failures_test.cpp has what must fail).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "record_fixtures.h"
#include "support/fixtures.h"

namespace {

using namespace record_fixtures;

TEST_F(Record, WavHoldsTheWholeShowTickByTickAndEndsInTheFade) {
  Result r = record(out.file("show.wav"));
  ASSERT_EQ(r.code, 0) << r.out;
  // stderr is not a terminal here: no progress bar.
  EXPECT_EQ(r.out.find('\r'), std::string::npos) << r.out;
  std::vector<uint8_t> wav = read_file(out.file("show.wav"));
  ASSERT_GE(wav.size(), 44u);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(u32(wav, 4), wav.size() - 8);
  EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(u32(wav, 16), 16u);      // fmt chunk size
  EXPECT_EQ(u16(wav, 20), 1);        // PCM
  EXPECT_EQ(u16(wav, 22), 2);        // stereo
  EXPECT_EQ(u32(wav, 24), 44100u);   // sample rate
  EXPECT_EQ(u32(wav, 28), 44100u * 4);
  EXPECT_EQ(u16(wav, 32), 4);        // block align
  EXPECT_EQ(u16(wav, 34), 16);       // bits per sample
  EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
  // 9078 ticks to the end card, which lasts its 113 pulse and 256 fade ticks:
  // one tick of sound per frame.
  const int64_t frames = 9078 + 113 + 256;
  EXPECT_EQ(u32(wav, 40), frames * kSamplesPerFrame * 4);
  ASSERT_EQ(wav.size(), 44 + static_cast<size_t>(frames * kSamplesPerFrame * 4));

  // A part recorded from a scene is the same sound as that stretch of the
  // whole show, sample for sample: the music is positioned exactly.
  r = record(out.file("part.wav") + " --from warp_scene --to 27");
  ASSERT_EQ(r.code, 0) << r.out;
  std::vector<uint8_t> part = read_file(out.file("part.wav"));
  const int64_t first = 1777, last = 27 * 70;
  ASSERT_EQ(part.size(), 44 + static_cast<size_t>((last - first) * kSamplesPerFrame * 4));
  EXPECT_TRUE(std::equal(part.begin() + 44, part.end(), wav.begin() + 44 + first * kSamplesPerFrame * 4))
      << "the part's sound differs from the whole show's";

  if (!has_music) GTEST_SKIP() << "data/moonlark.xm is missing: the loudness of the fade is not checked";
  const int64_t samples = frames * kSamplesPerFrame;
  const double middle = rms(wav, 60 * 44100, 70 * 44100);
  const double last_second = rms(wav, samples - 44100, samples);
  EXPECT_GT(middle, 300.0) << "the middle of the show is silent";
  EXPECT_LT(last_second, 0.2 * middle) << "the end card's fade is missing from the sound";
}

TEST_F(Record, ShortVideosHaveTheirSizeRateLengthAndBothStreams) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
  struct Case {
    std::string name, args;
    const char* video_codec;
    const char* audio_codec;
    int width, height;
    const char* rate;
    int frames;
    double seconds;
  };
  const Case cases[] = {
      // 10 s to 13 s: 210 frames at the show's own rate.
      {"clip.mp4", "--from 10 --to 13", "h264", "aac", 1280, 960, "70/1", 210, 3.0},
      // The warp scene starts at frame 1777 (25.386 s); to 28 s is 183 frames.
      {"clip.webm", "--from warp_scene --to 28 --size 640x480", "vp9", "opus", 640, 480, "70/1", 183, 183 / 70.0},
      // 315 show frames picked by time at 60 fps: 270 pictures, the same 4.5 s.
      {"clip.mkv", "--from 1:00 --to 64.5 --fps 60 --size 320x240", "h264", "flac", 320, 240, "60/1", 270, 4.5},
      // 840 show frames in two segments, joined: 720 pictures at 60 fps.
      {"joined.mp4", "--to 12 --fps 60 --size 320x240", "h264", "aac", 320, 240, "60/1", 720, 12.0},
      // Numbers are decimal as written: 060 is sixty, 01 one.
      {"leading-zeros.mp4", "--to 01 --fps 060 --size 320x240", "h264", "aac", 320, 240, "60/1", 60, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result r = record(out.file(c.name) + " " + c.args);
    ASSERT_EQ(r.code, 0) << r.out;
    auto streams = probe(out.file(c.name));
    ASSERT_GE(streams.size(), 3u);  // video, audio, format
    auto& video = streams[0];
    auto& audio = streams[1];
    EXPECT_EQ(video["codec_type"], "video");
    EXPECT_EQ(video["codec_name"], c.video_codec);
    EXPECT_EQ(video["width"], std::to_string(c.width));
    EXPECT_EQ(video["height"], std::to_string(c.height));
    EXPECT_EQ(video["r_frame_rate"], c.rate);
    EXPECT_EQ(video["nb_read_frames"], std::to_string(c.frames));
    EXPECT_EQ(audio["codec_type"], "audio");
    EXPECT_EQ(audio["codec_name"], c.audio_codec);
    // Every picture at its own time, j / fps (to the millisecond that
    // Matroska and WebM keep), and the sound as long as the range (codecs pad
    // their last block). WebM's muxer moves the picture later by the Opus
    // encoder's 6.5 ms lead-in (less than half a frame); nothing else may.
    PacketTimes video_times = packet_times(out.file(c.name), "v:0");
    ASSERT_EQ(video_times.pts.size(), static_cast<size_t>(c.frames));
    const double fps = c.frames / c.seconds;
    const double start = video_times.pts[0];
    EXPECT_NEAR(start, 0.0, c.audio_codec == std::string("opus") ? 0.007 : 0.0);
    for (size_t j = 0; j < video_times.pts.size(); ++j)
      ASSERT_NEAR(video_times.pts[j] - start, j / fps, 0.0006) << "picture " << j;
    EXPECT_NEAR(packet_times(out.file(c.name), "a:0").end, c.seconds, 0.03);
  }
}

TEST_F(Record, VideoPicturesAreTheShowsFramesPickedByTime) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
  // The warped picture moves every frame, so each frame differs from its
  // neighbours; the test ramp is too smooth for that, the real picture is not.
  const std::vector<uint8_t> picture = read_file(std::string(MOONLARK_SOURCE_DIR) + "/data/ember.cmp");
  if (picture.size() < 64000) GTEST_SKIP() << "data/ember.cmp is missing";
  data.write("ember.cmp", picture);
  // 26 s to 38 s at 60 fps and 320x200 (one output pixel per VGA pixel):
  // show frames 1820..2659 in two segments joined at frame 2240, 720
  // pictures, picture j showing show frame 1820 + j * 70 / 60 rounded down.
  Result r = record(out.file("warp.mp4") + " --from 26 --to 38 --fps 60 --size 320x200 --stretch");
  ASSERT_EQ(r.code, 0) << r.out;
  Result video = run("ffmpeg -v error -i " + out.file("warp.mp4") + " -f rawvideo -pix_fmt gray - 2>/dev/null");
  ASSERT_EQ(video.out.size(), 720u * 64000);
  TempDir frames;
  ASSERT_EQ(run(std::string(MOONLARK_EXE) + " --data-dir " + data.path() + " frames " + frames.path() +
                " --from 1900 --to 2530").code, 0);
  // A show frame as the frames command writes it, as grey levels.
  auto show_frame = [&](int64_t n) {
    char name[32];
    std::snprintf(name, sizeof name, "/%06lld.png", static_cast<long long>(n));
    return run("ffmpeg -v error -i " + frames.path() + name + " -f rawvideo -pix_fmt gray - 2>/dev/null").out;
  };
  auto error = [&](int64_t j, const std::string& frame) {
    double sum = 0;
    for (size_t p = 0; p < 64000; ++p)
      sum += std::abs(static_cast<uint8_t>(video.out[j * 64000 + p]) - static_cast<uint8_t>(frame[p]));
    return sum / 64000;
  };
  // Inside each segment and on both sides of the joint.
  for (int64_t j : {100, 358, 359, 360, 361, 600}) {
    SCOPED_TRACE("picture " + std::to_string(j));
    const int64_t want = 1820 + j * 70 / 60;
    const std::string expected = show_frame(want);
    ASSERT_EQ(expected.size(), 64000u);
    // What is left is the encoder's loss; the frames next to the right one
    // are further away.
    const double own = error(j, expected);
    for (int64_t other : {want - 1, want + 1})
      EXPECT_LT(own, 0.9 * error(j, show_frame(other)))
          << "picture " << j << " looks like frame " << other << " rather than frame " << want;
  }
}

// --no-sound, a window option, is honoured by record: the video keeps its
// soundtrack, every sample of it silent, as long as the pictures.
TEST_F(Record, NoSoundWritesASilentSoundtrack) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
  for (const std::string& args : {std::string("--no-sound ") + out.file("quiet.mkv"),
                                  out.file("loud.mkv")}) {
    SCOPED_TRACE(args);
    Result r = record(args + " --from 30 --to 31 --size 320x240");
    ASSERT_EQ(r.code, 0) << r.out;
    const std::string file = out.file(args.find("quiet") != std::string::npos ? "quiet.mkv" : "loud.mkv");
    Result pcm = run("ffmpeg -v error -i " + file + " -vn -f s16le -ac 2 -ar 44100 - 2>/dev/null");
    EXPECT_NEAR(static_cast<double>(pcm.out.size()) / 4, 44100.0, 44100 * 0.03);
    size_t loud = 0;
    for (size_t i = 0; i + 1 < pcm.out.size(); i += 2)
      loud += static_cast<int16_t>(static_cast<uint8_t>(pcm.out[i]) | static_cast<uint8_t>(pcm.out[i + 1]) << 8) != 0;
    if (args.find("quiet") != std::string::npos) {
      EXPECT_EQ(loud, 0u) << "samples that are not silence";
    } else if (has_music) {
      EXPECT_GT(loud, pcm.out.size() / 4) << "the music plays without --no-sound";
    }
  }
}

// A 16:9 size keeps the 4:3 picture between black bars; --stretch fills it.
// Measured on the first title card's lettering: the columns it inks.
TEST_F(Record, WideSizesKeepTheFourByThreePictureUnlessStretched) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
  struct Inked { int first = -1, last = -1; bool bars_black = true; };
  auto inked_columns = [&](const std::string& name, const std::string& args) {
    Inked inked;
    Result r = record(out.file(name) + " --from 2 --to 2.1 --size 1920x1080 " + args);
    EXPECT_EQ(r.code, 0) << r.out;
    Result picture = run("ffmpeg -v error -i " + out.file(name) +
                         " -frames:v 1 -f rawvideo -pix_fmt gray - 2>/dev/null");
    EXPECT_EQ(picture.out.size(), 1920u * 1080);
    if (picture.out.size() != 1920u * 1080) return inked;
    for (int x = 0; x < 1920; ++x) {
      int brightest = 0;
      for (int y = 0; y < 1080; ++y) brightest = std::max(brightest, int{static_cast<uint8_t>(picture.out[y * 1920 + x])});
      if (brightest > 60) {
        if (inked.first < 0) inked.first = x;
        inked.last = x;
      }
      if ((x < 240 || x >= 1680) && brightest > 24) inked.bars_black = false;
    }
    return inked;
  };
  const Inked boxed = inked_columns("boxed.mp4", "");
  const Inked stretched = inked_columns("stretched.mp4", "--stretch");
  ASSERT_GE(boxed.first, 0) << "the title card's lettering is on the picture";
  EXPECT_TRUE(boxed.bars_black) << "the bars beside a 1440x1080 picture are black";
  EXPECT_GE(boxed.first, 240);
  EXPECT_LT(boxed.last, 1680);
  // Stretched to 1920 wide, the lettering is 4/3 as wide, about the same centre.
  const double ratio = static_cast<double>(stretched.last - stretched.first) / (boxed.last - boxed.first);
  EXPECT_NEAR(ratio, 4.0 / 3.0, 0.02);
  EXPECT_NEAR((stretched.first + stretched.last) / 2.0, (boxed.first + boxed.last) / 2.0, 8);
}

}  // namespace
