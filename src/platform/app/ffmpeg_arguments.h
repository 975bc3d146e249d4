// The ffmpeg command line for a recording: raw RGB24 pictures at the show's
// 320x200 on standard input and the sound from a finished WAV file, scaled to the output size nearest-neighbour (square output pixels) and
// encoded for the container.
#pragma once

#include <string>
#include <vector>

#include "platform/app/record_options.h"

// The arguments after the program name; `output` is the file ffmpeg writes.
std::vector<std::string> ffmpeg_arguments(const RecordPlan& plan, const std::string& sound_wav,
                                          const std::string& output);
