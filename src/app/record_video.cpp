#include "app/record_video.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/ffmpeg_arguments.h"
#include "app/ffmpeg_process.h"
#include "app/progress_bar.h"
#include "app/record_pass.h"
#include "app/record_sound.h"
#include "app/staged_file.h"
#include "driver/timeline.h"

namespace {

// Segments shorter than this cost more in start-up and key frames than they
// gain in parallel work.
constexpr int64_t kMinSegmentFrames = 350;
// More segments than workers, so a worker that drew easy frames (the black
// title backgrounds) takes the next segment while another is still busy.
constexpr int kSegmentsPerWorker = 3;

struct Segment {
  int64_t begin, end;  // frames counted from the plan's first frame; end -1: the show's end
  StagedFile file;
};

// Progress from a worker to the parent: one record per frame, written in one
// write() (well under PIPE_BUF, so records never interleave). The sound job
// sends one record, with its frame count, when it is done.
struct ProgressRecord {
  int32_t segment;  // kSoundJob for the sound
  int32_t kept;
};
constexpr int32_t kSoundJob = -1;

void send(int fd, int32_t segment, int64_t kept) {
  ProgressRecord record{segment, static_cast<int32_t>(kept)};
  if (write(fd, &record, sizeof record) < 0) {
    // The parent has gone; the work goes on and its result will be unused.
  }
}

// The sound job: renders the WAV file, then has ffmpeg encode it.
[[noreturn]] void run_sound_job(const RecordOptions& options, const RecordPlan& plan, const StagedFile& wav,
                                const StagedFile& audio, int progress_fd) {
  std::string error;
  int code = 0;
  const int64_t frames = render_sound(options, plan, false, wav.fd(), &code, &error);
  if (record_interrupted()) _exit(130);
  if (code != 0) _exit(code);
  FfmpegProcess ffmpeg;
  if (frames <= 0 || !ffmpeg.start("ffmpeg", audio_arguments(plan, wav.temp_path(), audio.temp_path()), &error) ||
      !ffmpeg.finish(&error)) {
    std::fprintf(stderr, "moonlark: record: sound: %s\n", error.c_str());
    _exit(1);
  }
  send(progress_fd, kSoundJob, frames);
  _exit(0);
}

int worker_count() {
  int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  return std::clamp(cores / 3, 1, 8);
}

// The worker process: renders one segment into its ffmpeg and exits.
[[noreturn]] void run_worker(const RecordOptions& options, const RecordPlan& plan, int index,
                             const Segment& segment, int threads, int progress_fd) {
  std::string error;
  FfmpegProcess ffmpeg;
  if (!ffmpeg.start("ffmpeg", segment_arguments(plan, threads, segment.file.temp_path()), &error)) {
    std::fprintf(stderr, "moonlark: record: %s\n", error.c_str());
    _exit(1);
  }
  std::vector<uint8_t> rgb(64000 * 3);
  int64_t pictures = segment.begin == 0 ? 0 : pictures_through(segment.begin - 1, plan.fps);
  RecordPass pass;
  pass.first_frame = plan.first_frame + segment.begin;
  pass.end_frame = segment.end < 0 ? -1 : plan.first_frame + segment.end;
  pass.picture = [&](const OfflineFrame& frame) {
    frame_to_rgb(frame, rgb.data());
    const int64_t through = pictures_through(segment.begin + pass.kept - 1, plan.fps);
    for (; pictures < through; ++pictures)
      if (!ffmpeg.write_picture(rgb.data(), rgb.size())) return false;
    return true;
  };
  pass.progress = [&](int64_t kept) { send(progress_fd, index, kept); };
  const int code = run_record_pass(options.data_dir, &pass);
  if (record_interrupted() || code != 0) {
    ffmpeg.abort();
    _exit(code != 0 ? code : 130);
  }
  const bool ok = ffmpeg.finish(&error);  // after a failed write it says why
  if (ok && (segment.end >= 0 ? pass.kept != segment.end - segment.begin : pass.kept == 0))
    error = "segment " + std::to_string(index) + " drew " + std::to_string(pass.kept) + " frames of " +
            std::to_string(segment.end - segment.begin);
  if (!ok || !error.empty()) {
    std::fprintf(stderr, "moonlark: record: %s\n", error.c_str());
    _exit(1);
  }
  _exit(0);
}

std::string describe(int status) {
  if (WIFEXITED(status)) return "a picture worker failed (status " + std::to_string(WEXITSTATUS(status)) + ")";
  if (WIFSIGNALED(status)) return std::string("a picture worker was ended by ") + strsignal(WTERMSIG(status));
  return "a picture worker failed";
}

// Runs the sound job and every segment's worker, at most `workers` of those
// at a time, drawing the progress of all of them as one bar. On success
// `kept` holds each segment's frame count and `sound_frames` the sound's.
bool run_workers(const RecordOptions& options, const RecordPlan& plan, int64_t expected,
                 std::vector<Segment>& segments, const StagedFile& wav, const StagedFile& audio, int workers,
                 std::vector<int64_t>* kept, int64_t* sound_frames, std::string* error) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    *error = std::string("cannot create a pipe: ") + std::strerror(errno);
    return false;
  }
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const int threads = std::max(2, (3 * cores / 2 + workers - 1) / workers);
  kept->assign(segments.size(), 0);
  *sound_frames = 0;
  auto take = [&](const ProgressRecord& r) {
    if (r.segment == kSoundJob) *sound_frames = r.kept;
    else if (r.segment >= 0 && static_cast<size_t>(r.segment) < kept->size()) (*kept)[r.segment] = r.kept;
  };
  std::vector<std::pair<pid_t, int>> running;  // pid, segment (kSoundJob for the sound)
  ProgressBar bar(expected, kShowFps);
  size_t next = 0;
  bool stopping = false;
  std::string failure;
  auto stop_all = [&] {
    if (stopping) return;
    stopping = true;
    for (auto& r : running) kill(r.first, SIGTERM);
  };
  auto start = [&](int job) {
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      if (job == kSoundJob) run_sound_job(options, plan, wav, audio, fds[1]);
      run_worker(options, plan, job, segments[static_cast<size_t>(job)], threads, fds[1]);
    }
    if (pid < 0) {
      failure = std::string("cannot start a worker process: ") + std::strerror(errno);
      stop_all();
      return;
    }
    running.emplace_back(pid, job);
  };
  start(kSoundJob);
  for (;;) {
    int pictures_running = 0;
    for (auto& r : running) pictures_running += r.second != kSoundJob;
    while (!stopping && pictures_running < workers && next < segments.size()) {
      start(static_cast<int>(next++));
      ++pictures_running;
    }
    if (running.empty()) break;
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      ProgressRecord records[256];
      ssize_t n = read(fds[0], records, sizeof records);
      for (ssize_t i = 0; i < n / static_cast<ssize_t>(sizeof(ProgressRecord)); ++i) take(records[i]);
    }
    int64_t done = 0;
    for (int64_t k : *kept) done += k;
    bar.update(done);
    for (size_t i = 0; i < running.size();) {
      int status = 0;
      if (waitpid(running[i].first, &status, WNOHANG) == running[i].first) {
        if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0) && failure.empty() && !record_interrupted())
          failure = describe(status);
        running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
        if (!failure.empty()) stop_all();
      } else {
        ++i;
      }
    }
    if (record_interrupted()) stop_all();
  }
  bar.finish();
  // Every worker has exited: what they sent last is still in the pipe.
  close(fds[1]);
  ProgressRecord r;
  while (read(fds[0], &r, sizeof r) == static_cast<ssize_t>(sizeof r)) take(r);
  close(fds[0]);
  if (record_interrupted() && failure.empty()) failure = "interrupted";
  *error = failure;
  return failure.empty();
}

}  // namespace

bool encode_video(const RecordOptions& options, const RecordPlan& plan, const std::string& output, int* code,
                  std::string* error) {
  // The first frame alone, in this process: a show that cannot start (no
  // ember.cmp) says so once, not once per worker.
  RecordPass first;
  first.first_frame = plan.first_frame;
  first.end_frame = plan.first_frame + 1;
  *code = run_record_pass(options.data_dir, &first);
  if (*code != 0 || record_interrupted()) return false;
  if (first.kept == 0) {
    *error = "the show ended before --from";
    return false;
  }

  const int64_t expected = (plan.end_frame >= 0 ? plan.end_frame : show_end_tick()) - plan.first_frame;
  const int workers = static_cast<int>(std::min<int64_t>(worker_count(), std::max<int64_t>(1, expected / kMinSegmentFrames)));
  const int64_t count = std::clamp<int64_t>(expected / kMinSegmentFrames, 1, workers * kSegmentsPerWorker);
  // The temporary files sit beside the output under names of our own
  // making, so the join's list never has to quote a user's file name.
  const std::string dir = directory_of(output);
  std::vector<Segment> segments(static_cast<size_t>(count));
  for (int64_t k = 0; k < count; ++k) {
    Segment& s = segments[static_cast<size_t>(k)];
    s.begin = expected * k / count;
    // The last segment runs to the end of the range as the show draws it.
    s.end = k + 1 < count ? expected * (k + 1) / count : plan.end_frame >= 0 ? expected : -1;
    if (!s.file.create(dir + "/moonlark-segment-" + std::to_string(k), error)) return false;
  }
  StagedFile wav, audio, list;
  if (!wav.create(dir + "/moonlark-sound", error) || !audio.create(dir + "/moonlark-audio", error) ||
      !list.create(dir + "/moonlark-segments", error))
    return false;
  std::vector<int64_t> kept;
  int64_t sound_frames = 0;
  if (!run_workers(options, plan, expected, segments, wav, audio, workers, &kept, &sound_frames, error))
    return false;
  int64_t frames = 0;
  for (int64_t k : kept) frames += k;
  if (frames != sound_frames) {
    *error = "the pictures have " + std::to_string(frames) + " frames, the sound " + std::to_string(sound_frames) +
             "; they must match";
    return false;
  }

  std::string text = "ffconcat version 1.0\n";
  for (size_t k = 0; k < segments.size(); ++k) {
    const Segment& s = segments[k];
    const std::string& path = s.file.temp_path();
    text += "file '" + path.substr(path.rfind('/') + 1) + "'\n";
    // Without its duration the join would take each segment's length from its
    // container, rounded, and the rounding would pile up at the joints. To the
    // microsecond it rounds back to the exact frame time.
    const int64_t pictures = pictures_through(s.begin + kept[k] - 1, plan.fps) -
                             (s.begin == 0 ? 0 : pictures_through(s.begin - 1, plan.fps));
    char duration[64];
    std::snprintf(duration, sizeof duration, "duration %.6f\n", static_cast<double>(pictures) / plan.fps);
    text += duration;
  }
  if (write(list.fd(), text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    *error = std::string("cannot write the segment list: ") + std::strerror(errno);
    return false;
  }
  FfmpegProcess join;
  if (!join.start("ffmpeg", join_arguments(plan, list.temp_path(), audio.temp_path(), output), error)) return false;
  return join.finish(error);
}
