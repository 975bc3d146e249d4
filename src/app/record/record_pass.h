// One run of the offline show over a range of show frames, for a recording.
// After each frame the offline backend renders that tick's 630 samples at
// the volume in force, so the sound of frame n is samples [630 n, 630 (n + 1)).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/record/record_options.h"

struct OfflineFrame;

struct RecordPass {
  // Show frames [first_frame, end_frame); end_frame -1: to the end of the show.
  int64_t first_frame = 0;
  int64_t end_frame = -1;
  // Every kept frame; false stops the run.
  std::function<bool(const OfflineFrame&)> picture;
  // Every kept frame's tick of sound (if set; otherwise no music is rendered).
  std::function<bool(const int16_t* samples, int frames)> sound;
  // Frames kept so far, after each one.
  std::function<void(int64_t kept)> progress;

  int64_t kept = 0;          // frames in the range
  int64_t sound_frames = 0;  // stereo sample frames passed to `sound`
  bool music_missing = false;  // the module could not be played
  bool stopped = false;      // a callback or an interrupt ended it early
};

// Runs the show (from the latest scene that starts at or before the first
// frame, dropping the frames before it) and returns its exit code.
int run_record_pass(const std::string& data_dir, RecordPass* pass);


// The picture of a frame as RGB24 (64000 x 3 bytes), DAC components widened
// by dac_to_rgb8.
void frame_to_rgb(const OfflineFrame& frame, uint8_t* out);
// Output pictures up to and including source frame s (counted from the first
// recorded frame): output picture j shows the frame on screen at time j / fps.
inline int64_t pictures_through(int64_t s, int fps) { return ((s + 1) * fps + kShowFps - 1) / kShowFps; }
