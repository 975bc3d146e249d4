// The viewer's own volume, on top of the show's: 9 and 0 step it, m mutes.
#pragma once

#include <string>

#include "viewer/viewer_rules.h"

struct ViewerSound {
  int percent = 100;  // 0..100
  bool muted = false;
  // Applies a mute or volume command (a volume step also unmutes); false for
  // any other command.
  bool apply(ViewerCommand command);
  int gain_percent() const { return muted ? 0 : percent; }
  // "muted" or "volume 55 %".
  std::string text() const;
};
