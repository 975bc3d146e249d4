// `moonlark record FILE`: the show rendered on the deterministic offline
// backend and written as a video with its sound (.mp4, .webm, .mkv, through
// ffmpeg) or as the sound alone (.wav, by our own code).
#pragma once

#include "app/record/record_options.h"

// Returns the exit code: 0 done, 1 a failure (nothing left under the file's
// name), 2 a usage error, 128 + the signal when stopped by one (130 Ctrl-C,
// 143 SIGTERM, 129 SIGHUP).
int record_show(const RecordOptions& options);
