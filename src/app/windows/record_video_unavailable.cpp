// The Windows build records the sound (.wav) and writes frames, but does not
// encode video yet: the parallel encoder forks its worker processes, which
// Windows cannot do. A video name is refused up front with what to do
// instead, before any file is made.
#include "app/record_video.h"

bool video_encoding_available(std::string* why) {
  *why = "this Windows build cannot record a video yet; write the sound with "
         "'moonlark.exe record show.wav', or the pictures with 'moonlark.exe frames DIR' "
         "and encode those with ffmpeg";
  return false;
}

bool encode_video(const RecordOptions&, const RecordPlan&, const std::string&, int*, std::string* error) {
  video_encoding_available(error);
  return false;
}
