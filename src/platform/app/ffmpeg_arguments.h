// The ffmpeg command lines of a recording. The picture is encoded in
// segments, each by its own ffmpeg from raw RGB24 pictures at the show's
// 320x200 on standard input, scaled to the output size nearest-neighbour
// (square output pixels). A last ffmpeg joins the segments without
// re-encoding them and adds the sound from a finished WAV file.
#pragma once

#include <string>
#include <vector>

#include "platform/app/record_options.h"

// The arguments after the program name, for one picture segment written to
// `output` (in segment_container_name()'s format).
std::vector<std::string> segment_arguments(const RecordPlan& plan, int threads, const std::string& output);
// The arguments for the join: `segment_list` is an ffmpeg concat list.
std::vector<std::string> join_arguments(const RecordPlan& plan, const std::string& segment_list,
                                        const std::string& sound_wav, const std::string& output);
// mp4 for H.264 (its time base holds 1/70 s exactly), webm for VP9.
const char* segment_container_name(Container container);
