// The picture of a recording, encoded in parallel: the frames are cut into
// segments, each rendered by a forked worker process (the show's state is
// global, one show per process) into its own ffmpeg; the segments are then
// joined without re-encoding and the sound file is added. Each segment starts
// with a key frame; the frames and their times are those of one encode.
#pragma once

#include <cstdint>
#include <string>

#include "platform/app/record_options.h"

// Encodes show frames [plan.first_frame, plan.first_frame + frames) with the
// sound in `sound_wav` into `output`. False with a reason on failure (or an
// interrupt, see record_interrupted()).
bool encode_video(const RecordOptions& options, const RecordPlan& plan, int64_t frames,
                  const std::string& sound_wav, const std::string& output, std::string* error);
