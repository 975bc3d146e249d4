// The video of a recording, encoded in parallel: forked worker processes
// (the show's state is global, one show per process) each render a segment of
// the frames into their own ffmpeg, while one more renders the sound and has
// it encoded; the segments and the sound are then joined without
// re-encoding. Each segment starts with a key frame; the frames and their
// times are those of one encode.
#pragma once

#include <string>

#include "app/record/record_options.h"

// True if this build can encode a video here (ffmpeg is on PATH); false with
// what to do instead.
bool video_encoding_available(std::string* why);
// Writes the plan's frames with their sound into `output`. False with a
// reason on failure (or the show's exit code in `code`, or a stop signal, see
// stop_requested()).
bool encode_video(const RecordOptions& options, const RecordPlan& plan, const std::string& output, int* code,
                  std::string* error);
