// A recording runs the offline show more than once. The first run renders
// the sound into a WAV file: the sound of frame n is samples
// [630 n, 630 (n + 1)) at the volume in force, so the end card's fade lands
// on its own frames. Then the pictures are rendered in segments into ffmpeg,
// which finally joins them with that sound file. The offline show is
// deterministic, so every run sees the same frames; the frame counts are
// checked all the same. Below 70 fps, pictures are picked by time and the
// sound stays complete.
#include "platform/app/record.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/app/ffmpeg_process.h"
#include "platform/app/progress_bar.h"
#include "platform/app/record_pass.h"
#include "platform/app/record_video.h"
#include "platform/app/staged_file.h"
#include "platform/app/wav_writer.h"
#include "platform/offline/offline_backend.h"

namespace {

constexpr int kSamplesPerFrame = OfflineBackend::kSamplesPerTick;

// Renders the sound of the plan's frames into a WAV file on `fd`. Returns
// the frame count, or -1 with `error` set (or `code`, or an interrupt).
int64_t render_sound(const RecordOptions& options, const RecordPlan& plan, bool show_progress, int fd,
                     int* code, std::string* error) {
  WavWriter wav(fd, OfflineBackend::kSampleRate, 2);
  if (!wav.begin(error)) return -1;
  RecordPass pass;
  pass.first_frame = plan.first_frame;
  pass.end_frame = plan.end_frame;
  pass.sound = [&](const int16_t* samples, int frames) { return wav.append(samples, frames, error); };
  const int64_t expected = (plan.end_frame >= 0 ? plan.end_frame : whole_show_frames()) - plan.first_frame;
  ProgressBar bar(show_progress ? expected : 0, kShowFps);
  if (show_progress) pass.progress = [&](int64_t kept) { bar.update(kept); };
  *code = run_record_pass(options.data_dir, &pass);
  bar.finish();
  if (*code != 0 || pass.stopped) return -1;
  if (pass.kept == 0) {
    *error = "the show ended before --from";
    return -1;
  }
  // Every frame carries its tick of sound; a tick without one (the clock not
  // yet running) is silence, so the sound never drifts from the picture.
  const int64_t missing = pass.kept * kSamplesPerFrame - pass.sound_frames;
  if (missing > 0) {
    std::vector<int16_t> silence(static_cast<size_t>(missing) * 2, 0);
    if (!wav.append(silence.data(), missing, error)) return -1;
  }
  if (!wav.finish(error)) return -1;
  return pass.kept;
}

int fail(const RecordOptions& options, const std::string& message) {
  std::fprintf(stderr, "moonlark: record: %s; %s not written\n", message.c_str(), options.file.c_str());
  return 1;
}

}  // namespace

int record_show(const RecordOptions& options) {
  RecordPlan plan;
  std::string error = make_record_plan(options, &plan);
  if (!error.empty()) {
    std::fprintf(stderr,
                 "moonlark: record: %s\nusage: moonlark record FILE (%s) [--size WxH] [--fps N] "
                 "[--from T] [--to T]; see moonlark record --help\n",
                 error.c_str(), record_extensions());
    return 2;
  }
  const bool sound_only = plan.container == Container::kWav;
  if (!sound_only && !program_on_path("ffmpeg"))
    return fail(options, "ffmpeg was not found on PATH; install it (Debian: apt install ffmpeg), or "
                         "write a .wav file, which needs no ffmpeg");
  InterruptGuard interrupt_guard;
  StagedFile out;
  if (!out.create(options.file, &error)) return fail(options, error);
  // The sound of a video waits beside the target until ffmpeg has read it.
  StagedFile sound;
  if (!sound_only && !sound.create(directory_of(options.file) + "/moonlark-sound", &error))
    return fail(options, error);

  int code = 0;
  const int64_t frames = render_sound(options, plan, sound_only, sound_only ? out.fd() : sound.fd(), &code, &error);
  const bool ok = frames > 0 && (sound_only || encode_video(options, plan, frames, sound.temp_path(),
                                                            out.temp_path(), &error));
  if (record_interrupted()) {
    std::fprintf(stderr, "moonlark: record: interrupted; %s not written\n", options.file.c_str());
    return 130;
  }
  if (code != 0) return code;  // the show has said why (ember.cmp missing, ...)
  if (!ok) return fail(options, error);
  if (!out.commit(&error)) return fail(options, error);
  return 0;
}
