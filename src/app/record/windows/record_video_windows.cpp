// The video of a recording on Windows, which cannot fork the show's worker
// processes (the show's state is global, one show per process): this process
// renders the sound and starts its ffmpeg, then renders all the frames as one
// segment into one ffmpeg that uses every core, and joins the two without
// re-encoding, with the same argument vectors, segment list and checks as
// the parallel encoder. The frames, their times and the sound are those of a
// one-worker run there.
#include "app/record/record_video.h"

#include <algorithm>
#include <thread>

// clang-format off
#include <windows.h>
// clang-format on

#include "app/progress_bar.h"
#include "app/record/record_video_steps.h"
#include "app/stop_signals.h"

namespace {

// The physical memory free now (GlobalMemoryStatusEx), or -1.
double available_bytes() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return -1;
  return static_cast<double>(status.ullAvailPhys);
}

}  // namespace

bool encode_video(const RecordOptions& options, const RecordPlan& plan, const std::string& output, int* code,
                  std::string* error) {
  const int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // Refused before any work when the encoder would not fit (leaving a fifth
  // of the free memory to everything else).
  const double available = available_bytes();
  if (const double each = encoder_bytes(plan, threads); available >= 0 && each > 0.8 * available) {
    *error = too_big_for(plan, each, available, "of memory free");
    return false;
  }
  if (!first_frame_draws(options, plan, code, error)) return false;
  const int64_t expected = expected_frames(plan);
  VideoFiles files;
  if (!create_video_files(plan, output, expected, 1, &files, error)) return false;
  // The sound first; its ffmpeg encodes while the pictures are drawn. Each
  // step has its bar, named, so the line moves from the first second.
  FfmpegProcess sound;
  int64_t sound_frames = 0;
  ProgressBar sound_bar(expected, kShowFps, "sound");
  const bool sounded =
      start_sound(options, plan, files, [&](int64_t k) { sound_bar.update(k); }, &sound, &sound_frames, code, error);
  sound_bar.finish();
  if (!sounded) return false;
  std::vector<int64_t> kept(1, 0);
  ProgressBar bar(expected, kShowFps, "pictures");
  const bool drawn =
      render_segment(options, plan, files, 0, threads, [&](int64_t k) { bar.update(k); }, &kept[0], code, error);
  bar.finish();
  if (!drawn) return false;  // the sound's ffmpeg is ended with it
  if (!sound.finish(error)) {
    *error = "sound: " + *error;
    return false;
  }
  return join_video(plan, files, kept, sound_frames, output, error);
}
