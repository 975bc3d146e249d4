// The one line a finished recording ends with, as frames ends with its own:
// what was written, its size and length, in how long, and how much faster
// (or slower) than real time.
#pragma once

#include <cstdint>
#include <string>

struct RecordSummary {
  std::string file;
  int64_t bytes = 0;          // the finished file's size
  int64_t show_frames = 0;    // the show's frames recorded (70 a second)
  int64_t pictures = 0;       // the video's pictures; 0 for the sound alone
  int fps = 70;               // the video's frame rate
  double seconds_taken = 0;   // from the start of the command to the file in place
};

// "x.mp4 written: 12.3 MB, 2:14.96 of video and sound, 9447 frames at 70 fps,
// in 41.2 s (3.3 times faster than real time)".
std::string record_summary_text(const RecordSummary& summary);
