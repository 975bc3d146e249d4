#include "app/record/ffmpeg_arguments.h"

namespace {
// "file:" keeps ffmpeg from reading a protocol into a name with a colon.
std::string file_url(const std::string& path) { return "file:" + path; }
const std::vector<std::string> kQuiet = {"-hide_banner", "-nostdin", "-loglevel", "error", "-y"};
// Whole pixels, no smoothing: each VGA pixel becomes a block. The colours are
// converted once, with the matrix the file is tagged with. Around a 4:3
// picture in a wider or taller video, black bars.
std::string picture_filter(const RecordPlan& plan) {
  auto text = [](int n) { return std::to_string(n); };
  std::string filter = "scale=" + text(plan.picture_width) + ":" + text(plan.picture_height) +
                       ":flags=neighbor:out_color_matrix=bt709:out_range=tv";
  if (plan.picture_width != plan.width || plan.picture_height != plan.height)
    filter += ",pad=" + text(plan.width) + ":" + text(plan.height) + ":" + text(plan.picture_x) + ":" +
              text(plan.picture_y) + ":black";
  return filter + ",setsar=1";
}

// The show's 320x200 frames, or a view's pictures already at the picture's size.
std::string input_size(const RecordPlan& plan) {
  if (plan.view.empty()) return "320x200";
  return std::to_string(plan.picture_width) + "x" + std::to_string(plan.picture_height);
}

}  // namespace

const char* segment_container_name(Container container) {
  return container == Container::kWebm ? "webm" : "mp4";
}

std::vector<std::string> segment_arguments(const RecordPlan& plan, int threads, const std::string& output) {
  std::vector<std::string> a = kQuiet;
  const std::vector<std::string> input = {
      // One 320x200 RGB24 picture per show frame (or per picked frame).
      "-f", "rawvideo", "-pixel_format", "rgb24", "-video_size", input_size(plan),
      "-framerate", std::to_string(plan.fps), "-i", "pipe:0", "-vf", picture_filter(plan),
      "-pix_fmt", "yuv420p", "-colorspace", "bt709", "-color_primaries", "bt709",
      "-color_trc", "bt709", "-color_range", "tv", "-an", "-threads", std::to_string(threads)};
  a.insert(a.end(), input.begin(), input.end());
  if (plan.container == Container::kWebm) {
    for (const char* s : {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-row-mt", "1",
                          "-crf", "30", "-b:v", "0"})
      a.push_back(s);
  } else {
    for (const char* s : {"-c:v", "libx264", "-preset", "veryfast", "-crf", "18"}) a.push_back(s);
  }
  a.push_back("-f");
  a.push_back(segment_container_name(plan.container));
  a.push_back(file_url(output));
  return a;
}

const char* audio_container_name(Container container) {
  switch (container) {
    case Container::kWebm: return "webm";
    case Container::kMkv: return "matroska";
    default: return "mp4";
  }
}

std::vector<std::string> audio_arguments(const RecordPlan& plan, const std::string& sound_wav,
                                         const std::string& output) {
  std::vector<std::string> a = kQuiet;
  for (const std::string& s : {std::string("-f"), std::string("wav"), std::string("-i"), file_url(sound_wav)})
    a.push_back(s);
  switch (plan.container) {
    case Container::kWebm:
      // Opus only runs at 48 kHz: ffmpeg resamples the sound once, here.
      for (const char* s : {"-c:a", "libopus", "-b:a", "160k", "-ar", "48000"}) a.push_back(s);
      break;
    case Container::kMkv:
      // Lossless sound: Matroska carries FLAC everywhere.
      for (const char* s : {"-c:a", "flac"}) a.push_back(s);
      break;
    default:
      for (const char* s : {"-c:a", "aac", "-b:a", "192k"}) a.push_back(s);
      break;
  }
  a.push_back("-f");
  a.push_back(audio_container_name(plan.container));
  a.push_back(file_url(output));
  return a;
}

std::vector<std::string> join_arguments(const RecordPlan& plan, const std::string& segment_list,
                                        const std::string& audio, const std::string& output) {
  std::vector<std::string> a = kQuiet;
  // The list names our own segment files, which start with a dot: "unsafe"
  // to the concat demuxer's name check, so it is turned off.
  for (const std::string& s : {std::string("-f"), std::string("concat"), std::string("-safe"), std::string("0"),
                               std::string("-i"), file_url(segment_list), std::string("-i"), file_url(audio),
                               std::string("-map"), std::string("0:v:0"), std::string("-map"), std::string("1:a:0"),
                               std::string("-c"), std::string("copy")})
    a.push_back(s);
  switch (plan.container) {
    case Container::kWebm: a.push_back("-f"); a.push_back("webm"); break;
    case Container::kMkv: a.push_back("-f"); a.push_back("matroska"); break;
    default:
      for (const char* s : {"-movflags", "+faststart", "-f", "mp4"}) a.push_back(s);
      break;
  }
  a.push_back(file_url(output));
  return a;
}
