// A recording runs the offline show more than once: one run renders the
// sound into a WAV file (the sound of frame n is samples [630 n, 630 (n + 1))
// at the volume in force, so the end card's fade lands on its own frames),
// others render the pictures in segments into ffmpeg; a last ffmpeg joins
// them. The offline show is deterministic, so every run sees the same frames;
// the frame counts are checked all the same. Below 70 fps, pictures are
// picked by time and the sound stays complete.
#include "app/record/record.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/progress_bar.h"
#include "app/record/record_command.h"
#include "app/record/record_pass.h"
#include "app/record/record_sound.h"
#include "app/record/record_summary.h"
#include "app/record/record_video.h"
#include "app/stop_signals.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/io/output_file.h"
#include "platform/process.h"

namespace {

int fail(const RecordOptions& options, const std::string& message) {
  std::fprintf(stderr, "moonlark: record: %s; %s not written\n", message.c_str(), options.file.c_str());
  return 1;
}

}  // namespace

int record_show(const RecordOptions& options) {
  const auto started = std::chrono::steady_clock::now();
  RecordPlan plan;
  std::string error = make_record_plan(options, &plan);
  if (!error.empty()) {
    std::fprintf(stderr, "moonlark: record: %s\n%s\n", error.c_str(), record_usage().c_str());
    return 2;
  }
  const bool sound_only = plan.container == Container::kWav;
  if (!sound_only && !video_encoding_available(&error)) return fail(options, error);
  StopSignalGuard stop_guard;
  OutputFile out;
  // Fails now, not after the render, if the file may not be replaced or
  // its folder cannot take it.
  if (!out.create(options.file, options.no_clobber ? Replace::kRefused : Replace::kAllowed, &error))
    return fail(options, error);
  out.set_durable(true);
  // Every run of the show (the first frame, the sound, each segment's
  // worker) takes the data files as the first one read them.
  keep_data_files_read();
  int code = 0;
  bool ok;
  RecordSummary summary;
  summary.file = options.file;
  summary.fps = plan.fps;
  if (sound_only) {
    ProgressBar bar(expected_frames(plan), kShowFps);
    summary.show_frames = render_sound(options, plan, true, out.fd(), [&](int64_t k) { bar.update(k); }, &code, &error);
    ok = summary.show_frames > 0;
    bar.finish();
  } else {
    ok = encode_video(options, plan, out.temp_path(), &code, &error);
    summary.show_frames = expected_frames(plan);
    summary.pictures = pictures_through(summary.show_frames - 1, plan.fps);
  }
  if (stop_requested()) {
    std::fprintf(stderr, "moonlark: record: stopped by %s; %s not written\n", signal_name(stop_signal()).c_str(),
                 options.file.c_str());
    return stop_exit_code();
  }
  if (code != 0) return code;  // the show has said why (ember.cmp missing, ...)
  if (!ok) return fail(options, error);
  if (!out.commit(&error)) return fail(options, error);
  summary.bytes = file_size(options.file);
  summary.seconds_taken = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  print_note("record: %s", record_summary_text(summary).c_str());
  return 0;
}
