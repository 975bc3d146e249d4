#include "platform/app/ffmpeg_arguments.h"

std::vector<std::string> ffmpeg_arguments(const RecordPlan& plan, const std::string& sound_wav,
                                          const std::string& output) {
  const std::string w = std::to_string(plan.width), h = std::to_string(plan.height);
  std::vector<std::string> a = {
      "-hide_banner", "-nostdin", "-loglevel", "error", "-y",
      // The picture: one 320x200 RGB24 frame per show frame (or per picked frame).
      "-f", "rawvideo", "-pixel_format", "rgb24", "-video_size", "320x200",
      "-framerate", std::to_string(plan.fps), "-thread_queue_size", "64", "-i", "pipe:0",
      // The sound: 630 stereo samples per show frame, 44.1 kHz.
      // "file:" keeps ffmpeg from reading a protocol into a name with a colon.
      "-f", "wav", "-i", "file:" + sound_wav,
      "-map", "0:v:0", "-map", "1:a:0",
      // Whole pixels, no smoothing: each VGA pixel becomes a block. The
      // colours are converted once, with the matrix the file is tagged with.
      "-vf", "scale=" + w + ":" + h + ":flags=neighbor:out_color_matrix=bt709:out_range=tv,setsar=1",
      "-pix_fmt", "yuv420p", "-colorspace", "bt709", "-color_primaries", "bt709",
      "-color_trc", "bt709", "-color_range", "tv"};
  auto add = [&a](std::initializer_list<const char*> more) { a.insert(a.end(), more.begin(), more.end()); };
  switch (plan.container) {
    case Container::kMp4:
      add({"-c:v", "libx264", "-preset", "veryfast", "-crf", "18",
           "-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart", "-f", "mp4"});
      break;
    case Container::kMkv:
      // Lossless sound: Matroska carries FLAC everywhere.
      add({"-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-c:a", "flac", "-f", "matroska"});
      break;
    case Container::kWebm:
      // Opus only runs at 48 kHz: ffmpeg resamples the sound once, here.
      add({"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-row-mt", "1",
           "-crf", "30", "-b:v", "0", "-c:a", "libopus", "-b:a", "160k", "-ar", "48000", "-f", "webm"});
      break;
    case Container::kWav:
      break;  // written by our own code
  }
  a.push_back("file:" + output);
  return a;
}
