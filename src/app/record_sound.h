// The sound of a recording: the plan's frames rendered by the offline show,
// one tick of 630 samples per frame, into a WAV file.
#pragma once

#include <cstdint>
#include <string>

#include "app/record_options.h"

// Writes the WAV file on `fd`. Returns the number of frames, or -1 with
// `error` set (or the show's exit code in `code`, or an interrupt).
int64_t render_sound(const RecordOptions& options, const RecordPlan& plan, bool show_progress, int fd,
                     int* code, std::string* error);
