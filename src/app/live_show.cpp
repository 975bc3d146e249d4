/*
 * Takes the show through a fixed sequence: initial sound choice, window, sound setup, data folders
 * and views, then the passes of the show inside backend.run(). Either sound step can end the
 * program early by returning an exit code.
 */
#include "app/live_show.h"

#include <cstdio>

#include "app/live_views.h"
#include "app/show_runner.h"

int play_live_show(LiveShowOptions options) {
  LiveOptions& live = options.live;
  SetupChoice sound_choice;
  if (auto code = initial_sound_choice(options.sound_setup, &sound_choice)) return *code;
  // `live` refers into `options`, so the choice is in place before the backend is built from it.
  live.sound = sound_choice.sound;
  live.audio_device = sound_choice.audio_device;
  LiveBackend backend(live);
  std::string error;
  if (!backend.open(&error)) {
    std::fprintf(stderr,
                 "moonlark: %s.\nTo render without a display, use 'moonlark frames DIR' or 'moonlark record FILE'.\n",
                 error.c_str());
    return 1;
  }
  if (auto code = run_sound_setup(backend, options.sound_setup, &sound_choice)) return *code;
  backend.set_data_dirs(data_search_path(options.data_dir));
  attach_scene_views(backend);
  int code = backend.run([&] {
    int show_code;
    // The first pass starts where --start says; every later one plays the
    // whole show from its beginning.
    ShowStart start = options.start;
    // At least one pass runs; with --loop, a non-zero code or the user quitting ends the
    // repetition.
    do {
      backend.reset_for_next_show();
      show_code = run_show_at(backend, start);
      start = ShowStart{};
    } while (options.loop && show_code == 0 && !backend.user_quit());
    return show_code;
  });
  if (live.stats) backend.print_stats();
  return code;
}
