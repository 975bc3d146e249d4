// Shared by the record tests: running the program, reading a WAV's fields
// and loudness, ffprobe's view of a video, and a fixture with data and output
// folders of its own (a test picture and the show's music, or the smallest
// module when the music is missing).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/run_command.h"

namespace record_fixtures {

using Result = CommandResult;  // code, and stdout and stderr together

// Runs a command line (built by the tests from their own temporary paths) and
// captures stdout and stderr together.
inline Result run(const std::string& command) { return run_command(command); }

inline bool have_ffmpeg() { return run("command -v ffmpeg && command -v ffprobe").code == 0; }

// Names in a directory, hidden ones included: nothing half-written may stay.
inline std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
  return names;
}

inline uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
inline uint16_t u16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

// Root-mean-square of both channels over sample frames [first, last).
inline double rms(const std::vector<uint8_t>& wav, int64_t first, int64_t last) {
  double sum = 0;
  for (int64_t f = first; f < last; ++f)
    for (int c = 0; c < 2; ++c) {
      int16_t s = static_cast<int16_t>(u16(wav, 44 + static_cast<size_t>(f * 4 + c * 2)));
      sum += static_cast<double>(s) * s;
    }
  return std::sqrt(sum / static_cast<double>(2 * (last - first)));
}

// One map of ffprobe's fields per stream, in stream order.
inline std::vector<std::map<std::string, std::string>> probe(const std::string& file) {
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
inline PacketTimes packet_times(const std::string& file, const char* stream) {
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

inline constexpr int kSamplesPerFrame = 630;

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

}  // namespace record_fixtures
