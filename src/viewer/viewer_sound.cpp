/*
 * Turns mute and volume commands into state changes and words the result; muting leaves the
 * percentage alone, so unmuting brings the old level back.
 */
#include "viewer/viewer_sound.h"

#include <algorithm>

bool ViewerSound::apply(ViewerCommand command) {
  switch (command) {
    case ViewerCommand::kToggleMute: muted = !muted; return true;
    case ViewerCommand::kVolumeDown:
    case ViewerCommand::kVolumeUp:
      // A step up at 100 stays at 100, yet still unmutes and returns true.
      percent = std::clamp(percent + (command == ViewerCommand::kVolumeUp ? kVolumeStep : -kVolumeStep), 0, 100);
      muted = false;
      return true;
    default: return false;
  }
}

std::string ViewerSound::text() const { return muted ? "muted" : "volume " + std::to_string(percent) + " %"; }
