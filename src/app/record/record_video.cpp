#include "app/record/record_video.h"

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/progress_bar.h"
#include "app/record/ffmpeg_process.h"
#include "app/record/record_video_steps.h"
#include "app/stop_signals.h"
#include "driver/timeline.h"
#include "platform/messages.h"

namespace {

// Segments shorter than this cost more in start-up and key frames than they
// gain in parallel work.
constexpr int64_t kMinSegmentFrames = 350;
// More segments than workers, so a worker that drew easy frames (the black
// title backgrounds) takes the next segment while another is still busy.
constexpr int kSegmentsPerWorker = 3;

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

// A job told to stop (its parent was stopped, or has gone) removes the
// temporary files it writes, in case the parent cannot any more.
[[noreturn]] void stop_job(std::initializer_list<const OutputFile*> files) {
  for (const OutputFile* f : files) unlink(f->temp_path().c_str());
  _exit(128 + SIGTERM);
}

// The sound job: renders the WAV file, then has ffmpeg encode it.
[[noreturn]] void run_sound_job(const RecordOptions& options, const RecordPlan& plan, const VideoFiles& files,
                                int progress_fd) {
  std::string error;
  int code = 0;
  int64_t frames = 0;
  FfmpegProcess ffmpeg;
  // It runs beside the picture workers: the parent's bar shows the pictures.
  const bool ok = start_sound(options, plan, files, nullptr, &ffmpeg, &frames, &code, &error) && ffmpeg.finish(&error);
  if (stop_requested()) stop_job({&files.wav, &files.audio});
  if (code != 0) _exit(code);
  if (!ok) {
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

// Encoder threads per picture worker: together a little more than the cores,
// so a worker waiting on its show still leaves every core busy.
int threads_per_worker(int workers) {
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  return std::max(2, (3 * cores / 2 + workers - 1) / workers);
}

// The memory the machine can give without swapping (MemAvailable), or -1.
double available_bytes() {
  FILE* f = std::fopen("/proc/meminfo", "r");
  if (!f) return -1;
  char line[256];
  double bytes = -1;
  while (std::fgets(line, sizeof line, f)) {
    long long kb;
    if (std::sscanf(line, "MemAvailable: %lld kB", &kb) == 1) bytes = static_cast<double>(kb) * 1024;
  }
  std::fclose(f);
  return bytes;
}

// Fewer picture workers when their encoders would not fit in the free memory
// (leaving a fifth of it to everything else), or a refusal when one does not
// fit, in the free memory or under the address-space limit (ulimit -v)
// each process inherits.
std::string fit_in_memory(const RecordPlan& plan, int* workers) {
  const double available = available_bytes();
  rlimit limit{};
  const bool limited = getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
  for (; *workers >= 1; --*workers) {
    const double each = encoder_bytes(plan, threads_per_worker(*workers));
    if (limited && each > static_cast<double>(limit.rlim_cur))
      return too_big_for(plan, each, static_cast<double>(limit.rlim_cur), "a process may use here (ulimit -v)");
    if (available < 0 || each * *workers <= 0.8 * available) return "";
  }
  *workers = 1;
  return too_big_for(plan, encoder_bytes(plan, threads_per_worker(1)), available, "of memory free");
}

// The worker process: renders one segment into its ffmpeg and exits.
[[noreturn]] void run_worker(const RecordOptions& options, const RecordPlan& plan, const VideoFiles& files,
                             int index, int threads, int progress_fd) {
  std::string error;
  int64_t kept = 0;
  int code = 0;
  const bool ok = render_segment(options, plan, files, static_cast<size_t>(index), threads,
                                 [&](int64_t k) { send(progress_fd, index, k); }, &kept, &code, &error);
  if (ok) _exit(0);
  if (code != 0) _exit(code);
  if (stop_requested()) stop_job({&files.segments[static_cast<size_t>(index)].file});
  std::fprintf(stderr, "moonlark: record: %s\n", error.c_str());
  _exit(1);
}

std::string describe(int status, int job) {
  const std::string who = job == kSoundJob ? "the sound job" : "a picture worker";
  if (WIFEXITED(status)) return who + " failed (status " + std::to_string(WEXITSTATUS(status)) + ")";
  if (WIFSIGNALED(status)) return who + " was ended by " + strsignal(WTERMSIG(status));
  return who + " failed";
}

// Runs the sound job and every segment's worker, at most `workers` of those
// at a time, drawing the progress of all of them as one bar. On success
// `kept` holds each segment's frame count and `sound_frames` the sound's.
bool run_workers(const RecordOptions& options, const RecordPlan& plan, int64_t expected,
                 const VideoFiles& files, int workers,
                 std::vector<int64_t>* kept, int64_t* sound_frames, std::string* error) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    *error = std::string("cannot create a pipe: ") + std::strerror(errno);
    return false;
  }
  const int threads = threads_per_worker(workers);
  const std::vector<Segment>& segments = files.segments;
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
  std::chrono::steady_clock::time_point stop_started;
  std::string failure;
  const pid_t parent = getpid();
  auto stop_all = [&] {
    if (stopping) return;
    stopping = true;
    stop_started = std::chrono::steady_clock::now();
    for (auto& r : running) kill(r.first, SIGTERM);
  };
  // A worker may be between its look at the stop flag and a blocking call
  // when the first SIGTERM lands: it is sent again until the worker is gone,
  // and after a few seconds a worker that still hangs is killed.
  auto press_stop = [&] {
    const bool late = std::chrono::steady_clock::now() - stop_started > std::chrono::seconds(3);
    for (auto& r : running) kill(r.first, late ? SIGKILL : SIGTERM);
  };
  auto start = [&](int job) {
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      if (!end_with_parent(parent)) _exit(128 + SIGTERM);
      // A failure must not unwind into the parent's frames, which this
      // process has copies of (their destructors would remove the parent's
      // temporaries): the job ends here, and the parent reports it.
      try {
        if (job == kSoundJob) run_sound_job(options, plan, files, fds[1]);
        run_worker(options, plan, files, job, threads, fds[1]);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "moonlark: record: stopped by an internal failure: %s\n", e.what());
      }
      _exit(1);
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
        if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0) && failure.empty() && !stop_requested())
          failure = describe(status, running[i].second);
        running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
        if (!failure.empty()) stop_all();
      } else {
        ++i;
      }
    }
    if (stop_requested()) stop_all();
    if (stopping) press_stop();
  }
  bar.finish();
  // Every worker has exited: what they sent last is still in the pipe.
  close(fds[1]);
  ProgressRecord r;
  while (read(fds[0], &r, sizeof r) == static_cast<ssize_t>(sizeof r)) take(r);
  close(fds[0]);
  if (stop_requested() && failure.empty()) failure = "interrupted";
  *error = failure;
  return failure.empty();
}

}  // namespace

bool encode_video(const RecordOptions& options, const RecordPlan& plan, const std::string& output, int* code,
                  std::string* error) {
  {
    // Refused before any work when even one encoder would not fit.
    int one = 1;
    if (std::string why = fit_in_memory(plan, &one); !why.empty()) {
      *error = why;
      return false;
    }
  }
  if (!first_frame_draws(options, plan, code, error)) return false;
  const int64_t expected = expected_frames(plan);
  const int wanted = static_cast<int>(std::min<int64_t>(worker_count(), std::max<int64_t>(1, expected / kMinSegmentFrames)));
  int workers = wanted;
  if (std::string why = fit_in_memory(plan, &workers); !why.empty()) {
    *error = why;
    return false;
  }
  if (workers < wanted)
    print_note("record: %d picture workers instead of %d, so that their encoders fit in the free memory", workers,
               wanted);
  const int64_t count = std::clamp<int64_t>(expected / kMinSegmentFrames, 1, workers * kSegmentsPerWorker);
  VideoFiles files;
  if (!create_video_files(plan, output, expected, count, &files, error)) return false;
  std::vector<int64_t> kept;
  int64_t sound_frames = 0;
  return run_workers(options, plan, expected, files, workers, &kept, &sound_frames, error) &&
         join_video(plan, files, kept, sound_frames, output, error);
}
