#include "app/record/record_sound.h"

#include <vector>

#include "app/record/record_pass.h"
#include "app/record/wav_writer.h"
#include "platform/offline/offline_backend.h"

namespace {
constexpr int kSamplesPerFrame = OfflineBackend::kSamplesPerTick;

}  // namespace

int64_t render_sound(const RecordOptions& options, const RecordPlan& plan, bool alone, int fd,
                     const std::function<void(int64_t)>& progress, int* code, std::string* error) {
  WavWriter wav(fd, OfflineBackend::kSampleRate, 2);
  if (!wav.begin(error)) return -1;
  RecordPass pass;
  pass.first_frame = plan.first_frame;
  pass.end_frame = plan.end_frame;
  // --no-sound: no music is rendered, and the silence below fills every tick.
  if (!plan.silent)
    pass.sound = [&](const int16_t* samples, int frames) { return wav.append(samples, frames, error); };
  pass.progress = progress;
  *code = run_record_pass(options.data_dir, &pass);
  if (*code != 0 || pass.stopped) return -1;
  if (alone && pass.music_missing) {
    *error = "the music could not be played (see above), and a sound file without it would be silent";
    return -1;
  }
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

