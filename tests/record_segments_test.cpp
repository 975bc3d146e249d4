// The join's segment list: each segment's duration must put every video
// picture at j/fps to the microsecond, however the show is cut into segments.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "app/record/record_video_steps.h"

namespace {

// The pictures of a video at `fps` that start before show frame `end` does
// (frame f starts at f/70 s), counted one by one.
int64_t pictures_before(int64_t end, int fps) {
  int64_t n = 0;
  while (n * 70 < end * fps) ++n;
  return n;
}

std::vector<double> durations_of(const std::string& list) {
  std::istringstream in(list);
  std::string word;
  std::vector<double> found;
  while (in >> word)
    if (word == "duration") {
      double d = 0;
      in >> d;
      found.push_back(d);
    }
  return found;
}

TEST(SegmentList, EveryPictureStartsAtItsOwnTimeAcrossTheJoints) {
  struct Case {
    int fps;
    std::vector<int64_t> cuts;  // first show frame of each segment after the first; the show ends at 9447
  };
  const Case cases[] = {
      {30, {1000, 2333, 5001, 7777}},
      {60, {1, 2, 4723}},
      {25, {3149, 6298}},
      {24, {1181, 2362, 3543, 4724, 5905, 7086, 8267}},
      {70, {4353}},
      {50, {9446}},
  };
  for (const Case& c : cases) {
    std::vector<ListedSegment> segments;
    int64_t begin = 0;
    std::vector<int64_t> ends = c.cuts;
    ends.push_back(9447);
    for (size_t k = 0; k < ends.size(); ++k) {
      segments.push_back({"segment-" + std::to_string(k) + ".mkv", begin, ends[k] - begin});
      begin = ends[k];
    }
    const std::string list = segment_list_text(segments, c.fps);
    ASSERT_EQ(list.rfind("ffconcat version 1.0\n", 0), 0u) << list;
    for (const ListedSegment& s : segments) EXPECT_NE(list.find("file '" + s.file + "'\n"), std::string::npos);
    const std::vector<double> durations = durations_of(list);
    ASSERT_EQ(durations.size(), segments.size()) << list;
    // A picture j of segment k starts at the joint plus its place in the
    // segment; that is j/fps exactly when each joint is where its pictures put it.
    double joint = 0;
    for (size_t k = 0; k < segments.size(); ++k) {
      const int64_t first = pictures_before(segments[k].begin, c.fps);
      const int64_t past = pictures_before(segments[k].begin + segments[k].kept, c.fps);
      for (int64_t j = first; j < past; j += std::max<int64_t>(1, (past - first) / 7))
        EXPECT_NEAR(joint + static_cast<double>(j - first) / c.fps, static_cast<double>(j) / c.fps, 1e-6)
            << "fps " << c.fps << ", segment " << k << ", picture " << j;
      joint += durations[k];
      EXPECT_NEAR(joint, static_cast<double>(past) / c.fps, 1e-6) << "fps " << c.fps << ", after segment " << k;
    }
  }
}

}  // namespace
