// The sound of a recording: the plan's frames rendered by the offline show,
// one tick of 630 samples per frame, into a WAV file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/record/record_options.h"

// Writes the WAV file on `fd`, calling `progress` (if set) after each frame.
// Returns the number of frames, or -1 with `error` set (or the show's exit
// code in `code`, or a stop signal). When the sound is the whole export
// (`alone`) a show without its music is a failure: the file would hold
// nothing but silence.
int64_t render_sound(const RecordOptions& options, const RecordPlan& plan, bool alone, int fd,
                     const std::function<void(int64_t)>& progress, int* code, std::string* error);
