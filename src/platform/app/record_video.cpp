#include "platform/app/record_video.h"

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

#include "platform/app/ffmpeg_arguments.h"
#include "platform/app/ffmpeg_process.h"
#include "platform/app/progress_bar.h"
#include "platform/app/record_pass.h"
#include "platform/app/staged_file.h"

namespace {

// Segments shorter than this cost more in start-up and key frames than they
// gain in parallel work.
constexpr int64_t kMinSegmentFrames = 350;
// More segments than workers, so a worker that drew easy frames (the black
// title backgrounds) takes the next segment while another is still busy.
constexpr int kSegmentsPerWorker = 3;

struct Segment {
  int64_t begin, end;  // frames counted from the plan's first frame
  StagedFile file;
};

// Progress from a worker to the parent: one record per frame, written in one
// write() (well under PIPE_BUF, so records never interleave).
struct ProgressRecord {
  int32_t segment;
  int32_t kept;
};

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
  pass.end_frame = plan.first_frame + segment.end;
  pass.picture = [&](const OfflineFrame& frame) {
    frame_to_rgb(frame, rgb.data());
    const int64_t through = pictures_through(segment.begin + pass.kept - 1, plan.fps);
    for (; pictures < through; ++pictures)
      if (!ffmpeg.write_picture(rgb.data(), rgb.size())) return false;
    return true;
  };
  pass.progress = [&](int64_t kept) {
    ProgressRecord record{index, static_cast<int32_t>(kept)};
    if (write(progress_fd, &record, sizeof record) < 0) {
      // The parent has gone; the work goes on and its result will be unused.
    }
  };
  const int code = run_record_pass(options.data_dir, &pass);
  if (record_interrupted() || code != 0) {
    ffmpeg.abort();
    _exit(code != 0 ? code : 130);
  }
  const bool ok = ffmpeg.finish(&error);  // after a failed write it says why
  if (ok && pass.kept != segment.end - segment.begin)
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

// Runs every segment's worker, at most `workers` at a time, drawing the
// progress of all of them as one bar.
bool run_workers(const RecordOptions& options, const RecordPlan& plan, int64_t frames,
                 std::vector<Segment>& segments, int workers, std::string* error) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    *error = std::string("cannot create a pipe: ") + std::strerror(errno);
    return false;
  }
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const int threads = std::max(2, (3 * cores / 2 + workers - 1) / workers);
  std::vector<int64_t> kept(segments.size(), 0);
  std::vector<std::pair<pid_t, size_t>> running;
  ProgressBar bar(frames, kShowFps);
  size_t next = 0;
  bool stopping = false;
  std::string failure;
  auto stop_all = [&] {
    if (stopping) return;
    stopping = true;
    for (auto& r : running) kill(r.first, SIGTERM);
  };
  while (next < segments.size() || !running.empty()) {
    while (!stopping && static_cast<int>(running.size()) < workers && next < segments.size()) {
      std::fflush(stderr);
      pid_t pid = fork();
      if (pid == 0) {
        close(fds[0]);
        run_worker(options, plan, static_cast<int>(next), segments[next], threads, fds[1]);
      }
      if (pid < 0) {
        failure = std::string("cannot start a picture worker: ") + std::strerror(errno);
        stop_all();
        break;
      }
      running.emplace_back(pid, next++);
    }
    if (running.empty()) break;
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      ProgressRecord records[256];
      ssize_t n = read(fds[0], records, sizeof records);
      for (ssize_t i = 0; i < n / static_cast<ssize_t>(sizeof(ProgressRecord)); ++i)
        if (records[i].segment >= 0 && static_cast<size_t>(records[i].segment) < kept.size())
          kept[records[i].segment] = records[i].kept;
    }
    int64_t done = 0;
    for (int64_t k : kept) done += k;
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
  close(fds[0]);
  close(fds[1]);
  if (record_interrupted() && failure.empty()) failure = "interrupted";
  *error = failure;
  return failure.empty();
}

}  // namespace

bool encode_video(const RecordOptions& options, const RecordPlan& plan, int64_t frames,
                  const std::string& sound_wav, const std::string& output, std::string* error) {
  const int workers = static_cast<int>(std::min<int64_t>(worker_count(), std::max<int64_t>(1, frames / kMinSegmentFrames)));
  const int64_t count = std::clamp<int64_t>(frames / kMinSegmentFrames, 1, workers * kSegmentsPerWorker);
  // The segment files sit beside the output under names of our own making,
  // so the join's list never has to quote a user's file name.
  const std::string dir = directory_of(output);
  std::vector<Segment> segments(static_cast<size_t>(count));
  for (int64_t k = 0; k < count; ++k) {
    Segment& s = segments[static_cast<size_t>(k)];
    s.begin = frames * k / count;
    s.end = frames * (k + 1) / count;
    if (!s.file.create(dir + "/moonlark-segment-" + std::to_string(k), error)) return false;
  }
  if (!run_workers(options, plan, frames, segments, workers, error)) return false;

  StagedFile list;
  if (!list.create(dir + "/moonlark-segments", error)) return false;
  std::string text = "ffconcat version 1.0\n";
  for (const Segment& s : segments) {
    const std::string& path = s.file.temp_path();
    text += "file '" + path.substr(path.rfind('/') + 1) + "'\n";
    // Without its duration the join would take each segment's length from its
    // container, rounded, and the rounding would pile up at the joints. To the
    // microsecond it rounds back to the exact frame time.
    const int64_t pictures = pictures_through(s.end - 1, plan.fps) -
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
  if (!join.start("ffmpeg", join_arguments(plan, list.temp_path(), sound_wav, output), error)) return false;
  return join.finish(error);
}
