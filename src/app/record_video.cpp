#include "app/record_video.h"

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/ffmpeg_arguments.h"
#include "app/ffmpeg_process.h"
#include "app/progress_bar.h"
#include "app/record_pass.h"
#include "app/record_sound.h"
#include "app/stop_signals.h"
#include "driver/timeline.h"
#include "platform/messages.h"
#include "platform/output_file.h"

namespace {

// Segments shorter than this cost more in start-up and key frames than they
// gain in parallel work.
constexpr int64_t kMinSegmentFrames = 350;
// More segments than workers, so a worker that drew easy frames (the black
// title backgrounds) takes the next segment while another is still busy.
constexpr int kSegmentsPerWorker = 3;

struct Segment {
  int64_t begin, end;  // frames counted from the plan's first frame; end -1: the show's end
  OutputFile file;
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

// A job told to stop (its parent was stopped, or has gone) removes the
// temporary files it writes, in case the parent cannot any more.
[[noreturn]] void stop_job(std::initializer_list<const OutputFile*> files) {
  for (const OutputFile* f : files) unlink(f->temp_path().c_str());
  _exit(128 + SIGTERM);
}

// The sound job: renders the WAV file, then has ffmpeg encode it.
[[noreturn]] void run_sound_job(const RecordOptions& options, const RecordPlan& plan, const OutputFile& wav,
                                const OutputFile& audio, int progress_fd) {
  std::string error;
  int code = 0;
  const int64_t frames = render_sound(options, plan, false, wav.fd(), &code, &error);
  if (stop_requested()) stop_job({&wav, &audio});
  if (code != 0) _exit(code);
  FfmpegProcess ffmpeg;
  const bool ok = frames > 0 && ffmpeg.start("ffmpeg", audio_arguments(plan, wav.temp_path(), audio.temp_path()), &error) &&
                  ffmpeg.finish(&error);
  if (stop_requested()) stop_job({&wav, &audio});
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

// What one picture worker's ffmpeg holds at its peak, measured with libx264
// at -preset veryfast: about 60 MB, plus the frames in flight, which grow with
// the picture and with the encoder's threads (7680x4320 took 3.0 GB on 2
// threads, 3.8 GB on 5, 6.1 GB on 16).
double worker_bytes(const RecordPlan& plan, int threads) {
  return 60e6 + static_cast<double>(plan.width) * plan.height * (78.0 + 6.6 * threads);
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

std::string gigabytes(double bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f GB", bytes / 1e9);
  return text;
}

// Fewer picture workers when their encoders would not fit in the free memory
// (leaving a fifth of it to everything else), or a refusal when one does not
// fit, in the free memory or under the address-space limit (ulimit -v)
// each process inherits.
std::string fit_in_memory(const RecordPlan& plan, int* workers) {
  const double available = available_bytes();
  rlimit limit{};
  const bool limited = getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
  const std::string size = std::to_string(plan.width) + "x" + std::to_string(plan.height);
  for (; *workers >= 1; --*workers) {
    const double each = worker_bytes(plan, threads_per_worker(*workers));
    if (limited && each > static_cast<double>(limit.rlim_cur))
      return "a picture of " + size + " needs about " + gigabytes(each) + " for its encoder, more than the " +
             gigabytes(static_cast<double>(limit.rlim_cur)) + " a process may use here (ulimit -v); choose a smaller --size";
    if (available < 0 || each * *workers <= 0.8 * available) return "";
  }
  *workers = 1;
  return "a picture of " + size + " needs about " + gigabytes(worker_bytes(plan, threads_per_worker(1))) +
         " for its encoder, more than the " + gigabytes(available) + " of memory free; choose a smaller --size";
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
  if (stop_requested() || code != 0) {
    ffmpeg.abort();
    if (code == 0) stop_job({&segment.file});
    _exit(code);
  }
  const bool ok = ffmpeg.finish(&error);  // after a failed write it says why
  if (stop_requested()) stop_job({&segment.file});
  if (ok && (segment.end >= 0 ? pass.kept != segment.end - segment.begin : pass.kept == 0))
    error = "segment " + std::to_string(index) + " drew " + std::to_string(pass.kept) + " frames of " +
            std::to_string(segment.end - segment.begin);
  if (!ok || !error.empty()) {
    std::fprintf(stderr, "moonlark: record: %s\n", error.c_str());
    _exit(1);
  }
  _exit(0);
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
                 std::vector<Segment>& segments, const OutputFile& wav, const OutputFile& audio, int workers,
                 std::vector<int64_t>* kept, int64_t* sound_frames, std::string* error) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    *error = std::string("cannot create a pipe: ") + std::strerror(errno);
    return false;
  }
  const int threads = threads_per_worker(workers);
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

bool video_encoding_available(std::string* why) {
  if (program_on_path("ffmpeg")) return true;
  *why = "ffmpeg was not found on PATH; install it (Debian: apt install ffmpeg), or "
         "write a .wav file, which needs no ffmpeg";
  return false;
}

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
  // The first frame alone, in this process: a show that cannot start (no
  // ember.cmp) says so once, not once per worker.
  RecordPass first;
  first.first_frame = plan.first_frame;
  first.end_frame = plan.first_frame + 1;
  *code = run_record_pass(options.data_dir, &first);
  if (*code != 0 || stop_requested()) return false;
  if (first.kept == 0) {
    *error = "the show ended before --from";
    return false;
  }

  const int64_t expected = (plan.end_frame >= 0 ? plan.end_frame : show_end_tick()) - plan.first_frame;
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
  // The temporary files sit beside the output under names of our own
  // making, so the join's list never has to quote a user's file name.
  const std::string dir = directory_of(output);
  std::vector<Segment> segments(static_cast<size_t>(count));
  for (int64_t k = 0; k < count; ++k) {
    Segment& s = segments[static_cast<size_t>(k)];
    s.begin = expected * k / count;
    // The last segment runs to the end of the range as the show draws it.
    s.end = k + 1 < count ? expected * (k + 1) / count : plan.end_frame >= 0 ? expected : -1;
    if (!s.file.create(dir + "/moonlark-segment-" + std::to_string(k), Replace::kAllowed, error)) return false;
  }
  OutputFile wav, audio, list;
  if (!wav.create(dir + "/moonlark-sound", Replace::kAllowed, error) ||
      !audio.create(dir + "/moonlark-audio", Replace::kAllowed, error) ||
      !list.create(dir + "/moonlark-segments", Replace::kAllowed, error))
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
  // The join runs in the output's folder and is given bare names: the
  // concat demuxer resolves the list's entries against the list's own name as
  // a URL, where a '#' or '?' in a folder's name would cut it short. Every
  // name it sees is one of our own temporaries beside the output.
  FfmpegProcess join;
  if (!join.start("ffmpeg",
                  join_arguments(plan, base_name_of(list.temp_path()), base_name_of(audio.temp_path()),
                                 base_name_of(output)),
                  error, dir))
    return false;
  return join.finish(error);
}
