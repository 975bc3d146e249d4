// `moonlark record`: the sound file written by our own code, short videos
// checked with ffprobe, and the failures that must leave no file behind.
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

#include "support/fixtures.h"
#include "support/run_command.h"

namespace {

using Result = CommandResult;  // code, and stdout and stderr together

// Runs a command line (built by the tests from their own temporary paths) and
// captures stdout and stderr together.
Result run(const std::string& command) { return run_command(command); }

bool have_ffmpeg() { return run("command -v ffmpeg && command -v ffprobe").code == 0; }

// Names in a directory, hidden ones included: nothing half-written may stay.
std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
  return names;
}

uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t u16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

// Root-mean-square of both channels over sample frames [first, last).
double rms(const std::vector<uint8_t>& wav, int64_t first, int64_t last) {
  double sum = 0;
  for (int64_t f = first; f < last; ++f)
    for (int c = 0; c < 2; ++c) {
      int16_t s = static_cast<int16_t>(u16(wav, 44 + static_cast<size_t>(f * 4 + c * 2)));
      sum += static_cast<double>(s) * s;
    }
  return std::sqrt(sum / static_cast<double>(2 * (last - first)));
}

// One map of ffprobe's fields per stream, in stream order.
std::vector<std::map<std::string, std::string>> probe(const std::string& file) {
  Result r = run("ffprobe -v error -count_frames -show_entries "
                 "stream=codec_type,codec_name,width,height,r_frame_rate,nb_read_frames,sample_rate:"
                 "format=duration -of compact=p=0 " + file);
  std::vector<std::map<std::string, std::string>> streams;
  size_t begin = 0;
  while (begin < r.out.size()) {
    size_t end = r.out.find('\n', begin);
    if (end == std::string::npos) end = r.out.size();
    std::string line = r.out.substr(begin, end - begin);
    std::map<std::string, std::string> fields;
    size_t at = 0;
    while (at < line.size()) {
      size_t bar = line.find('|', at);
      if (bar == std::string::npos) bar = line.size();
      std::string kv = line.substr(at, bar - at);
      size_t eq = kv.find('=');
      if (eq != std::string::npos) fields[kv.substr(0, eq)] = kv.substr(eq + 1);
      at = bar + 1;
    }
    if (!fields.empty()) streams.push_back(fields);
    begin = end + 1;
  }
  return streams;
}

// The times of a stream's packets as ffprobe decodes them, in order, and the
// end of its last packet.
struct PacketTimes {
  std::vector<double> pts;
  double end = 0;
};
PacketTimes packet_times(const std::string& file, const char* stream) {
  Result r = run(std::string("ffprobe -v error -select_streams ") + stream +
                 " -show_entries packet=pts_time,duration_time -of csv=p=0 " + file);
  PacketTimes times;
  size_t begin = 0;
  while (begin < r.out.size()) {
    size_t nl = r.out.find('\n', begin);
    if (nl == std::string::npos) nl = r.out.size();
    double pts = 0, duration = 0;
    if (std::sscanf(r.out.c_str() + begin, "%lf,%lf", &pts, &duration) == 2) {
      times.pts.push_back(pts);
      times.end = std::max(times.end, pts + duration);
    }
    begin = nl + 1;
  }
  std::sort(times.pts.begin(), times.pts.end());
  return times;
}

constexpr int kSamplesPerFrame = 630;

class Record : public testing::Test {
 protected:
  TempDir data;
  TempDir out;
  bool has_music = false;
  void SetUp() override {
    data.write("ember.cmp", test_picture());
    std::vector<uint8_t> music = read_file(std::string(MOONLARK_SOURCE_DIR) + "/data/moonlark.xm");
    has_music = !music.empty();
    data.write("moonlark.xm", has_music ? music : tiny_xm_module());
  }
  Result record(const std::string& args, const std::string& env = "") {
    return run(env + std::string(MOONLARK_EXE) + " --data-dir " + data.path() + " record " + args);
  }
};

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

TEST_F(Record, FailuresExitWithOneAndLeaveNoFile) {
  TempDir empty_path;  // a PATH with no ffmpeg in it
  TempDir failing;     // a PATH whose ffmpeg fails
  {
    FILE* f = std::fopen(failing.file("ffmpeg").c_str(), "w");
    ASSERT_TRUE(f);
    std::fputs("#!/bin/sh\necho 'encoder exploded' >&2\nexit 3\n", f);
    std::fclose(f);
    chmod(failing.file("ffmpeg").c_str(), 0755);
  }
  TempDir soundless;   // a PATH whose ffmpeg fails on the sound alone
  {
    FILE* f = std::fopen(soundless.file("ffmpeg").c_str(), "w");
    ASSERT_TRUE(f);
    std::fputs("#!/bin/sh\ncase \"$*\" in *'-f wav'*) echo 'no sound encoder' >&2; exit 3;; esac\n"
               "exec /usr/bin/ffmpeg \"$@\"\n", f);
    std::fclose(f);
    chmod(soundless.file("ffmpeg").c_str(), 0755);
  }
  TempDir locked;
  chmod(locked.path().c_str(), 0555);
  out.write("not-a-directory", {1});
  std::filesystem::create_directory(out.file("taken.wav"));
  TempDir unplayable;  // a module libxmp cannot play
  unplayable.write("ember.cmp", test_picture());
  unplayable.write("moonlark.xm", std::vector<uint8_t>(5000, 0x5A));
  struct Case {
    std::string env, target, says;
    std::string dir;  // must stay empty of our files
  };
  std::vector<Case> cases = {
      {"PATH=" + empty_path.path() + " ", out.file("v.mp4"), "ffmpeg was not found", out.path()},
      {"PATH=" + failing.path() + ":/usr/bin:/bin ", out.file("v.mp4"), "encoder exploded", out.path()},
      // The failed job is named for what it does.
      {"PATH=" + soundless.path() + ":/usr/bin:/bin ", out.file("v.mp4"), "the sound job failed", out.path()},
      {"", out.file("missing/v.wav"), "cannot write in", out.path()},
      {"", out.file("not-a-directory/v.mp4"), "cannot write in", out.path()},
      // Found before the render, not by the final rename after it.
      {"", out.file("taken.wav"), "taken.wav is a directory", out.path()},
      // A sound file without its music would be nothing but silence.
      {"DATA=" + unplayable.path() + " ", out.file("v.wav"), "the music could not be played", out.path()},
      // One 7680x4320 encoder needs gigabytes: refused at once under a 2 GB
      // address-space limit, not after the workers have failed one by one.
      {"ulimit -v 2000000; ", out.file("v.mp4") + " --size 7680x4320", "choose a smaller --size", out.path()},
  };
  // Root may write anywhere: the locked directory only locks others out.
  if (geteuid() != 0) cases.push_back({"", locked.file("v.wav"), "cannot write in", locked.path()});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env + c.target);
    std::string env = c.env, data_dir = data.path();
    if (env.rfind("DATA=", 0) == 0) {
      data_dir = env.substr(5, env.size() - 6);
      env.clear();
    }
    Result r = run(env + std::string(MOONLARK_EXE) + " --data-dir " + data_dir + " record " + c.target + " --to 1");
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("not written"), std::string::npos) << r.out;
    std::vector<std::string> left = entries(c.dir);
    std::erase(left, "not-a-directory");
    std::erase(left, "taken.wav");
    EXPECT_TRUE(left.empty()) << "left behind: " << (left.empty() ? "" : left[0]);
  }
}

std::string text_of(const std::string& path) {
  std::vector<uint8_t> bytes = read_file(path);
  return std::string(bytes.begin(), bytes.end());
}

// An existing file under the output's name: replaced keeping its mode, or
// refused (read-only, a link, --no-clobber) before anything is rendered,
// with the file and what a link points to left as they were.
TEST_F(Record, ReplacesOnlyWhatMayBeReplaced) {
  struct Case {
    const char* what;
    mode_t mode;        // of the existing file
    bool link;          // the output's name is a link to it
    const char* args;
    int code;
    const char* says;   // "" for a success
    mode_t mode_after;  // of the file under the output's name
  };
  const Case cases[] = {
      {"a private file keeps its mode", 0600, false, "", 0, "", 0600},
      {"a group-writable file keeps its mode", 0664, false, "", 0, "", 0664},
      {"a read-only file is refused", 0444, false, "", 1, "is read-only; not replaced", 0444},
      {"a link is refused, not followed", 0644, true, "", 1, "is a symbolic link; not replaced", 0644},
      {"--no-clobber refuses an existing file", 0644, false, "--no-clobber", 1, "already exists; not replaced", 0644},
      {"-n likewise", 0644, false, "-n", 1, "already exists; not replaced", 0644},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string old = dir.file("old.wav"), target = dir.file("show.wav");
    dir.write("old.wav", {'o', 'l', 'd'});
    chmod(old.c_str(), c.mode);
    if (c.link) std::filesystem::create_symlink(old, target);
    else std::filesystem::rename(old, target);
    Result r = record(target + " --to 1 " + c.args);
    EXPECT_EQ(r.code, c.code) << r.out;
    if (*c.says) {
      EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
      EXPECT_EQ(text_of(c.link ? old : target), "old");
    } else {
      EXPECT_GT(read_file(target).size(), 44u);
    }
    EXPECT_EQ(std::filesystem::is_symlink(target), c.link);
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, c.mode_after);
    std::vector<std::string> left = entries(dir.path());
    EXPECT_EQ(left.size(), c.link ? 2u : 1u) << "left behind: " << left.back();
  }
}

// Any name a file system takes works as the folder and the file, through
// the encoders and the join: ffmpeg reads none of it as a URL, a pattern or
// the concat list's syntax.
TEST_F(Record, AnyFolderOrFileNameWorks) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
  for (const std::string name : {"Take #2", "what?", "100% moon", "it's", "two  spaces", "new\nline", "Mondschein é"}) {
    SCOPED_TRACE(name);
    const std::string folder = out.file(name);
    std::filesystem::create_directory(folder);
    const std::string file = folder + "/" + name + ".mp4";
    // 11 s: two segments, so the join has a list to read.
    std::string quoted = "'";
    for (char ch : file) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    quoted += "'";
    Result r = record(quoted + " --to 11 --size 320x240");
    ASSERT_EQ(r.code, 0) << r.out;
    auto streams = probe(quoted);
    ASSERT_GE(streams.size(), 2u);
    EXPECT_EQ(streams[0]["nb_read_frames"], "770");
    EXPECT_EQ(entries(folder).size(), 1u) << "temporaries left beside the file";
  }
}

TEST_F(Record, BadOptionsAreUsageErrors) {
  const std::string file = out.file("v.mp4");
  const std::string cases[] = {
      out.file("v.avi"), out.file("noextension"), "",
      file + " --size 1280", file + " --size abcxdef", file + " --size 0x0", file + " --size 1281x960",
      file + " --size 99999x100", file + " --size 640x4322", file + " --size -640x480",
      file + " --fps 0", file + " --fps 71", file + " --fps 59.94", file + " --fps sixty",
      file + " --from sometime", file + " --from -3", file + " --from 1e3", file + " --from 1:75",
      file + " --fps 0x3c", file + " --fps 6O", file + " --from 1000000000000000000", file + " --from 1e300",
      file + " --from 9223372036854775807", file + " --to 0x10", out.file("v.wav") + " --no-sound",
      file + " --scale 2", file + " --loop", file + " --setup", "--fullscreen " + file,
      file + " --from 20 --to 10", file + " --from swirl_scene --to warp_scene", file + " --from 10 --to 10",
      file + " --from 200",
  };
  for (const std::string& args : cases) {
    Result r = record(args);
    EXPECT_EQ(r.code, 2) << args << "\n" << r.out;
    EXPECT_NE(r.out.find("usage"), std::string::npos) << args << "\n" << r.out;
  }
  EXPECT_TRUE(entries(out.path()).empty());
  Result help = run(std::string(MOONLARK_EXE) + " record --help");
  EXPECT_EQ(help.code, 0);
  for (const char* option : {"--size", "--fps", "--from", "--to", ".mp4", ".webm", ".mkv", ".wav"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

}  // namespace
