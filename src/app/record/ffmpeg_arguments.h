// The ffmpeg command lines of a recording. The picture is encoded in
// segments, each by its own ffmpeg from raw RGB24 pictures at the show's
// 320x200 on standard input, scaled to the output size nearest-neighbour
// (square output pixels), or a view's pictures drawn at the picture's size; another ffmpeg encodes the sound from a finished
// WAV file meanwhile. A last ffmpeg joins them without re-encoding.
#pragma once

#include <string>
#include <vector>

#include "app/record/record_options.h"

// The arguments after the program name, for one picture segment written to
// `output` (in segment_container_name()'s format).
std::vector<std::string> segment_arguments(const RecordPlan& plan, int threads, const std::string& output);
// The arguments that encode the sound file for the container into `output`
// (in audio_container_name()'s format), while the pictures are encoded.
std::vector<std::string> audio_arguments(const RecordPlan& plan, const std::string& sound_wav,
                                         const std::string& output);
// The arguments for the join, which copies both streams: `segment_list` is an
// ffmpeg concat list of the picture segments.
std::vector<std::string> join_arguments(const RecordPlan& plan, const std::string& segment_list,
                                        const std::string& audio, const std::string& output);
// The encoded sound's own container: one that keeps the encoder's lead-in
// and exact sample times (mp4 for AAC, WebM for Opus, Matroska for FLAC).
const char* audio_container_name(Container container);
// mp4 for H.264 (its time base holds 1/70 s exactly), webm for VP9.
const char* segment_container_name(Container container);
