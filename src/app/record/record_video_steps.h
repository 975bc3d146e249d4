// The steps of a video recording that every encoder takes alike, whether its
// segments are rendered by forked workers (record_video.cpp) or one after the
// other in one process (windows/record_video_windows.cpp): the first frame
// alone, the temporary files beside the output, one segment of pictures into
// its ffmpeg, the sound into its own, and the join of them all without
// re-encoding.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/record/ffmpeg_process.h"
#include "app/record/record_options.h"
#include "platform/io/output_file.h"

struct Segment {
  int64_t begin, end;  // frames counted from the plan's first frame; end -1: the show's end
  OutputFile file;
};

// The temporary files, all in the output's folder under names of our own
// making, so the join's list never has to quote a user's file name.
struct VideoFiles {
  std::string dir;
  std::vector<Segment> segments;
  OutputFile wav, audio, list;
};

// What one ffmpeg encoding pictures holds at its peak with `threads`
// encoder threads, and the refusal when that is more than `limit` bytes
// (`what` says which limit).
double encoder_bytes(const RecordPlan& plan, int threads);
std::string gigabytes(double bytes);
std::string too_big_for(const RecordPlan& plan, double each, double limit, const std::string& what);

// Runs the first frame alone: a show that cannot start (no ember.cmp) says
// so once, before the long work. False with the show's exit code in `code`,
// a stop, or a reason.
bool first_frame_draws(const RecordOptions& options, const RecordPlan& plan, int* code, std::string* error);

// Splits the expected frames into `count` segments and creates every
// temporary file.
bool create_video_files(const RecordPlan& plan, const std::string& output, int64_t expected, int64_t count,
                        VideoFiles* files, std::string* error);

// Renders the sound into the WAV file, calling `progress` (if set) after
// each frame, and starts `ffmpeg` encoding it; the caller finishes it. False
// with the show's exit code in `code`, a stop, or a reason. `frames` is the
// number of frames the sound covers.
bool start_sound(const RecordOptions& options, const RecordPlan& plan, const VideoFiles& files,
                 const std::function<void(int64_t)>& progress, FfmpegProcess* ffmpeg, int64_t* frames, int* code,
                 std::string* error);

// Renders segment `index` into its own ffmpeg with `threads` encoder
// threads, calling `progress` after each frame. True once the segment file
// is complete; false with the show's exit code in `code`, a stop, or a
// reason. `kept` is the number of frames drawn.
bool render_segment(const RecordOptions& options, const RecordPlan& plan, const VideoFiles& files, size_t index,
                    int threads, const std::function<void(int64_t)>& progress, int64_t* kept, int* code,
                    std::string* error);

// One segment of the join's list: its file's bare name, its first show frame
// and the show frames it drew.
struct ListedSegment {
  std::string file;
  int64_t begin = 0;
  int64_t kept = 0;
};

// The concat list that joins the segments: each file with its duration, the
// video pictures it holds at `fps`, to the microsecond.
std::string segment_list_text(const std::vector<ListedSegment>& segments, int fps);

// Checks that the pictures (`kept`, per segment) and the sound cover the
// same frames, writes the segment list and joins everything into `output`.
bool join_video(const RecordPlan& plan, const VideoFiles& files, const std::vector<int64_t>& kept,
                int64_t sound_frames, const std::string& output, std::string* error);
