#include "app/record/record_video_steps.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/record/ffmpeg_arguments.h"
#include "app/record/record_pass.h"
#include "app/record/record_sound.h"
#include "app/record/record_video.h"
#include "app/stop_signals.h"
#include "app/view_picture.h"
#include "driver/timeline.h"
#include "platform/files.h"

bool video_encoding_available(std::string* why) {
  if (program_on_path("ffmpeg")) return true;
  *why = ffmpeg_missing_message();
  return false;
}

// Measured with libx264 at -preset veryfast: about 60 MB, plus the frames in
// flight, which grow with the picture and with the encoder's threads
// (7680x4320 took 3.0 GB on 2 threads, 3.8 GB on 5, 6.1 GB on 16).
double encoder_bytes(const RecordPlan& plan, int threads) {
  return 60e6 + static_cast<double>(plan.width) * plan.height * (78.0 + 6.6 * threads);
}

std::string gigabytes(double bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f GB", bytes / 1e9);
  return text;
}

std::string too_big_for(const RecordPlan& plan, double each, double limit, const std::string& what) {
  return "a picture of " + std::to_string(plan.width) + "x" + std::to_string(plan.height) + " needs about " +
         gigabytes(each) + " for its encoder, more than the " + gigabytes(limit) + " " + what +
         "; choose a smaller --size";
}

bool first_frame_draws(const RecordOptions& options, const RecordPlan& plan, int* code, std::string* error) {
  RecordPass first;
  first.first_frame = plan.first_frame;
  first.end_frame = plan.first_frame + 1;
  *code = run_record_pass(options.data_dir, &first);
  if (*code != 0 || stop_requested()) return false;
  if (first.kept == 0) {
    *error = "the show ended before --from";
    return false;
  }
  return true;
}

bool create_video_files(const RecordPlan& plan, const std::string& output, int64_t expected, int64_t count,
                        VideoFiles* files, std::string* error) {
  files->dir = directory_of(output);
  const std::string dir = files->dir + "/";
  files->segments = std::vector<Segment>(static_cast<size_t>(count));
  for (int64_t k = 0; k < count; ++k) {
    Segment& s = files->segments[static_cast<size_t>(k)];
    s.begin = expected * k / count;
    // The last segment runs to the end of the range as the show draws it.
    s.end = k + 1 < count ? expected * (k + 1) / count : plan.end_frame >= 0 ? expected : -1;
    if (!s.file.create(dir + "moonlark-segment-" + std::to_string(k), Replace::kAllowed, error)) return false;
  }
  if (!files->wav.create(dir + "moonlark-sound", Replace::kAllowed, error) ||
      !files->audio.create(dir + "moonlark-audio", Replace::kAllowed, error) ||
      !files->list.create(dir + "moonlark-segments", Replace::kAllowed, error))
    return false;
  // ffmpeg opens what it writes to replace its contents.
  for (const Segment& s : files->segments) unhide_file(s.file.temp_path());
  unhide_file(files->audio.temp_path());
  unhide_file(output);
  return true;
}

bool start_sound(const RecordOptions& options, const RecordPlan& plan, const VideoFiles& files,
                 const std::function<void(int64_t)>& progress, FfmpegProcess* ffmpeg, int64_t* frames, int* code,
                 std::string* error) {
  *code = 0;
  *frames = render_sound(options, plan, false, files.wav.fd(), progress, code, error);
  if (stop_requested() || *code != 0 || *frames <= 0) return false;
  return ffmpeg->start("ffmpeg", audio_arguments(plan, files.wav.temp_path(), files.audio.temp_path()), error);
}

bool render_segment(const RecordOptions& options, const RecordPlan& plan, const VideoFiles& files, size_t index,
                    int threads, const std::function<void(int64_t)>& progress, int64_t* kept, int* code,
                    std::string* error) {
  const Segment& segment = files.segments[index];
  *code = 0;
  *kept = 0;
  FfmpegProcess ffmpeg;
  if (!ffmpeg.start("ffmpeg", segment_arguments(plan, threads, segment.file.temp_path()), error)) return false;
  std::vector<uint8_t> rgb(64000 * 3);
  if (!plan.view.empty()) rgb.resize(static_cast<size_t>(plan.picture_width) * plan.picture_height * 3);
  int64_t pictures = segment.begin == 0 ? 0 : pictures_through(segment.begin - 1, plan.fps);
  RecordPass pass;
  pass.first_frame = plan.first_frame + segment.begin;
  pass.end_frame = segment.end < 0 ? -1 : plan.first_frame + segment.end;
  pass.picture = [&](const OfflineFrame& frame) {
    if (plan.view.empty())
      frame_to_rgb(frame, rgb.data());
    else
      draw_view_or_plain_picture(frame, plan.view, plan.picture_width, plan.picture_height, &rgb);
    const int64_t through = pictures_through(segment.begin + pass.kept - 1, plan.fps);
    for (; pictures < through; ++pictures)
      if (!ffmpeg.write_picture(rgb.data(), rgb.size())) return false;
    return true;
  };
  pass.progress = progress;
  *code = run_record_pass(options.data_dir, &pass);
  *kept = pass.kept;
  if (stop_requested() || *code != 0) {
    ffmpeg.abort();
    return false;
  }
  if (!ffmpeg.finish(error)) return false;  // after a failed write it says why
  if (stop_requested()) return false;
  if (segment.end >= 0 ? pass.kept != segment.end - segment.begin : pass.kept == 0) {
    *error = "segment " + std::to_string(index) + " drew " + std::to_string(pass.kept) + " frames of " +
             std::to_string(segment.end - segment.begin);
    return false;
  }
  return true;
}

std::string segment_list_text(const std::vector<ListedSegment>& segments, int fps) {
  // The time of picture p in whole microseconds, to the nearest.
  auto microseconds = [fps](int64_t pictures) { return (pictures * 2000000 + fps) / (2 * fps); };
  std::string text = "ffconcat version 1.0\n";
  for (const ListedSegment& s : segments) {
    text += "file '" + s.file + "'\n";
    // Without its duration the join would take each segment's length from its
    // container, rounded, and the rounding would pile up at the joints. Each
    // duration is the step between the joints' own times to the microsecond,
    // so no joint is off by more than half a microsecond, however many come
    // before it, and each rounds back to the exact picture time.
    const int64_t before = s.begin == 0 ? 0 : pictures_through(s.begin - 1, fps);
    const int64_t through = pictures_through(s.begin + s.kept - 1, fps);
    const int64_t us = microseconds(through) - microseconds(before);
    char duration[64];
    std::snprintf(duration, sizeof duration, "duration %lld.%06lld\n", static_cast<long long>(us / 1000000),
                  static_cast<long long>(us % 1000000));
    text += duration;
  }
  return text;
}

bool join_video(const RecordPlan& plan, const VideoFiles& files, const std::vector<int64_t>& kept,
                int64_t sound_frames, const std::string& output, std::string* error) {
  int64_t frames = 0;
  for (int64_t k : kept) frames += k;
  if (frames != sound_frames) {
    *error = "the pictures have " + std::to_string(frames) + " frames, the sound " + std::to_string(sound_frames) +
             "; they must match";
    return false;
  }
  std::vector<ListedSegment> listed;
  for (size_t k = 0; k < files.segments.size(); ++k)
    listed.push_back({base_name_of(files.segments[k].file.temp_path()), files.segments[k].begin, kept[k]});
  const std::string text = segment_list_text(listed, plan.fps);
  if (!write_fully(files.list.fd(), text.data(), text.size(), -1)) {
    *error = std::string("cannot write the segment list: ") + std::strerror(errno);
    return false;
  }
  // The join runs in the output's folder and is given bare names: the
  // concat demuxer resolves the list's entries against the list's own name as
  // a URL, where a '#' or '?' in a folder's name would cut it short. Every
  // name it sees is one of our own temporaries beside the output.
  FfmpegProcess join;
  if (!join.start("ffmpeg",
                  join_arguments(plan, base_name_of(files.list.temp_path()), base_name_of(files.audio.temp_path()),
                                 base_name_of(output)),
                  error, files.dir))
    return false;
  return join.finish(error);
}
