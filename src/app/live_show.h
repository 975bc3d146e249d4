// The show in a window, with the sound chosen before it: what `moonlark`
// does when no subcommand is given.
#pragma once

#include <string>

#include "app/sound_setup.h"
#include "driver/timeline.h"
#include "platform/live/live_backend.h"

struct LiveShowOptions {
  LiveOptions live;
  SoundSetupOptions sound_setup;
  ShowStart start;
  bool loop = false;  // again and again until the user ends it
  std::string data_dir;
};

// Settles the sound output (saved setup, command line, setup screen), opens
// the window, plays the show (once, or until the user ends it with --loop)
// and returns the exit code.
int play_live_show(LiveShowOptions options);
