#include "app/record/record_pass.h"

#include <array>
#include <string>

#include "app/show_runner.h"
#include "app/stop_signals.h"
#include "driver/show_position.h"
#include "driver/timeline.h"
#include "platform/io/png_writer.h"
#include "platform/offline/offline_backend.h"

namespace {

// The latest scene that starts at or before `frame`.
ShowStart start_for_frame(int64_t frame) {
  ShowStart best;
  for (size_t i = 0; i < show_chapter_count; ++i) {
    ShowStart start;
    if (find_show_start(show_chapters[i].scene, &start) && start.ticks <= frame && start.ticks >= best.ticks)
      best = start;
  }
  return best;
}

}  // namespace

int run_record_pass(const std::string& data_dir, RecordPass* pass) {
  const ShowStart start = start_for_frame(pass->first_frame);
  OfflineBackend backend;
  backend.set_data_dirs(data_search_path(data_dir));
  bool keep_sound = false;  // the tick that follows a kept frame
  bool stop_now = false;    // this frame is the last: stopped or interrupted
  backend.on_frame = [&](const OfflineFrame& frame) {
    keep_sound = false;
    if (pass->stopped || stop_requested()) {
      pass->stopped = true;
      stop_now = true;
      return;
    }
    if (start.ticks + frame.index < pass->first_frame) return;
    ++pass->kept;
    keep_sound = true;
    if (pass->picture && !pass->picture(frame)) pass->stopped = true;
    if (pass->progress) pass->progress(pass->kept);
  };
  if (pass->sound) {
    backend.on_audio = [&](const int16_t* samples, int frames) {
      if (!keep_sound || pass->stopped) return;
      if (!pass->sound(samples, frames)) pass->stopped = true;
      pass->sound_frames += frames;
    };
  }
  // Only a run that renders the music says that it is missing.
  backend.set_quiet(!pass->sound);
  // The show ends through its own shutdown after the last frame asked for.
  const int64_t last = pass->end_frame >= 0 ? pass->end_frame - 1 - start.ticks : -1;
  const int code = run_offline_show(backend, start, [&](int64_t f) {
    return stop_now || (last >= 0 && f >= last);
  });
  if (stop_requested()) pass->stopped = true;
  pass->music_missing = backend.music_missing();
  return code;
}

void frame_to_rgb(const OfflineFrame& frame, uint8_t* out) {
  std::array<uint8_t, 768> colours;
  for (int i = 0; i < 768; ++i) colours[i] = dac_to_rgb8(frame.dac->colours[i]);
  for (int p = 0; p < 64000; ++p, out += 3) {
    const uint8_t* c = &colours[frame.screen[p] * 3];
    out[0] = c[0];
    out[1] = c[1];
    out[2] = c[2];
  }
}
