// A recording runs the offline show twice. The first run renders the sound:
// after each frame the offline backend renders that tick's 630 samples at the
// volume in force, so the sound of frame n is samples [630 n, 630 (n + 1)) and
// the end card's fade lands on its own frames. The second run renders the
// pictures into ffmpeg, which takes the finished sound file beside them. The
// offline show is deterministic, so both runs see the same frames; their
// counts are compared all the same. Below 70 fps, pictures are picked by time
// and the sound stays complete.
#include "platform/app/record.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "driver/shared.h"
#include "driver/timeline.h"
#include "platform/app/ffmpeg_arguments.h"
#include "platform/app/ffmpeg_process.h"
#include "platform/app/progress_bar.h"
#include "platform/app/show_runner.h"
#include "platform/app/staged_file.h"
#include "platform/app/wav_writer.h"
#include "platform/backend.h"
#include "platform/offline/offline_backend.h"
#include "platform/png_writer.h"

namespace {

constexpr int kSamplesPerFrame = OfflineBackend::kSamplesPerTick;

std::atomic<int> g_interrupt{0};
void on_interrupt(int sig) { g_interrupt.store(sig); }

// Ctrl-C and SIGTERM stop the rendering at the next frame, so the temporary
// files are removed; the previous handlers come back afterwards.
class InterruptGuard {
 public:
  InterruptGuard() {
    g_interrupt.store(0);
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &old_int_);
    sigaction(SIGTERM, &action, &old_term_);
  }
  ~InterruptGuard() {
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGTERM, &old_term_, nullptr);
  }

 private:
  struct sigaction old_int_ {}, old_term_ {};
};

// The latest scene that starts at or before `frame`: the show is started
// there and the frames before `frame` are dropped.
ShowStart start_for_frame(int64_t frame) {
  ShowStart best;
  for (size_t i = 0; i < show_scene_count; ++i) {
    ShowStart start;
    if (find_show_start(show_scene_names[i], &start) && start.ticks <= frame && start.ticks >= best.ticks)
      best = start;
  }
  return best;
}

// One run of the offline show over the plan's frames. `picture` gets every
// kept frame, `sound` (if set) every kept frame's tick of sound; either
// returns false to stop the run.
struct Pass {
  std::function<bool(const OfflineFrame&)> picture;
  std::function<bool(const int16_t*, int)> sound;
  int64_t kept = 0;         // frames in the range
  int64_t sound_frames = 0; // stereo sample frames passed to `sound`
  bool stopped = false;     // a callback or an interrupt ended it early
};

int run_pass(const RecordOptions& options, const RecordPlan& plan, Pass* pass) {
  const ShowStart start = start_for_frame(plan.first_frame);
  const int64_t total = (plan.end_frame >= 0 ? plan.end_frame : whole_show_frames()) - plan.first_frame;
  ProgressBar progress(total, kShowFps);
  OfflineBackend backend;
  backend.set_data_dirs(data_search_path(options.data_dir));
  backend.set_ticks_source(&ticks);
  bool keep_sound = false;  // the tick that follows a kept frame
  backend.on_frame = [&](const OfflineFrame& frame) {
    keep_sound = false;
    if (pass->stopped || g_interrupt.load() != 0) {
      pass->stopped = true;
      backend.press_escape_at_frame(frame.index);
      return;
    }
    if (start.ticks + frame.index < plan.first_frame) return;
    ++pass->kept;
    keep_sound = true;
    if (pass->picture && !pass->picture(frame)) pass->stopped = true;
    progress.update(pass->kept);
  };
  if (pass->sound) {
    backend.on_audio = [&](const int16_t* samples, int frames) {
      if (!keep_sound || pass->stopped) return;
      if (!pass->sound(samples, frames)) pass->stopped = true;
      pass->sound_frames += frames;
    };
  }
  // Escape goes down after the last frame asked for, and the show ends
  // through its own shutdown.
  if (plan.end_frame >= 0) backend.press_escape_at_frame(plan.end_frame - 1 - start.ticks);
  // Only the first run says that the music is missing.
  backend.set_quiet(!pass->sound);
  const int code = run_show_at(backend, start);
  progress.finish();
  if (g_interrupt.load() != 0) pass->stopped = true;
  return code;
}

// Renders the sound of the plan's frames into a WAV file on `fd`. Returns
// the frame count, or -1 with `error` set (empty if interrupted).
int64_t render_sound(const RecordOptions& options, const RecordPlan& plan, int fd, int* code,
                     std::string* error) {
  WavWriter wav(fd, OfflineBackend::kSampleRate, 2);
  if (!wav.begin(error)) return -1;
  Pass pass;
  pass.sound = [&](const int16_t* samples, int frames) { return wav.append(samples, frames, error); };
  *code = run_pass(options, plan, &pass);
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

// Output pictures up to and including source frame s (counted from the first
// recorded frame): output picture j shows the frame on screen at time j / fps.
int64_t pictures_through(int64_t s, int fps) { return ((s + 1) * fps + kShowFps - 1) / kShowFps; }

void to_rgb(const OfflineFrame& frame, uint8_t* out) {
  std::array<uint8_t, 768> colours;
  for (int i = 0; i < 768; ++i) colours[i] = dac_to_8bit(frame.dac->colours[i]);
  for (int p = 0; p < 64000; ++p, out += 3) {
    const uint8_t* c = &colours[frame.screen[p] * 3];
    out[0] = c[0];
    out[1] = c[1];
    out[2] = c[2];
  }
}

// Renders the pictures into ffmpeg, which muxes them with the sound file.
bool render_video(const RecordOptions& options, const RecordPlan& plan, const std::string& sound_wav,
                  const std::string& output, int64_t sound_frames, int* code, std::string* error) {
  FfmpegProcess ffmpeg;
  if (!ffmpeg.start("ffmpeg", ffmpeg_arguments(plan, sound_wav, output), error)) return false;
  std::vector<uint8_t> rgb(64000 * 3);
  int64_t pictures = 0;
  Pass pass;
  pass.picture = [&](const OfflineFrame& frame) {
    to_rgb(frame, rgb.data());
    for (const int64_t through = pictures_through(pass.kept - 1, plan.fps); pictures < through; ++pictures)
      if (!ffmpeg.write_picture(rgb.data(), rgb.size())) return false;
    return true;
  };
  *code = run_pass(options, plan, &pass);
  if (*code != 0 || g_interrupt.load() != 0) {
    ffmpeg.abort();
    return false;
  }
  // A write that failed means ffmpeg has gone; finish() says why.
  if (!ffmpeg.finish(error)) return false;
  if (pass.kept != sound_frames) {
    *error = "the picture run drew " + std::to_string(pass.kept) + " frames, the sound run " +
             std::to_string(sound_frames) + "; they must match";
    return false;
  }
  return true;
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
  InterruptGuard interrupt_guard;
  StagedFile out;
  if (!out.create(options.file, &error)) return fail(options, error);
  const bool sound_only = plan.container == Container::kWav;
  // The sound of a video waits beside the target until ffmpeg has read it.
  StagedFile sound;
  if (!sound_only && !sound.create(options.file + ".wav", &error)) return fail(options, error);

  int code = 0;
  const int64_t frames = render_sound(options, plan, sound_only ? out.fd() : sound.fd(), &code, &error);
  bool ok = frames > 0 &&
            (sound_only || render_video(options, plan, sound.temp_path(), out.temp_path(), frames, &code, &error));
  if (g_interrupt.load() != 0) {
    std::fprintf(stderr, "moonlark: record: interrupted; %s not written\n", options.file.c_str());
    return 130;
  }
  if (code != 0) return code;  // the show has said why (ember.cmp missing, ...)
  if (!ok) return fail(options, error);
  if (!out.commit(&error)) return fail(options, error);
  return 0;
}
