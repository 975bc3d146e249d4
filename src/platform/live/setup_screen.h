// The sound setup screen shown before the show (moonlark --setup): a list of
// the audio outputs and "No sound" in an 80x25 text screen. This part is the
// menu itself, free of SDL: what it lists, how keys move it, what it shows.
#pragma once

#include <string>
#include <vector>

#include "platform/live/text_screen.h"
#include "platform/setup_config.h"

struct SetupEntry {
  std::string label;
  SetupChoice choice;
};

struct SetupMenu {
  std::vector<SetupEntry> entries;
  int selected = 0;
  int first_shown = 0;  // scroll position when the list is longer than the frame
};

// The system's default output, then `devices` as SDL names them, then "No
// sound"; `current` is selected (the default output when it names a device
// that is not there).
SetupMenu make_setup_menu(const std::vector<std::string>& devices, const SetupChoice& current);

enum class SetupKey { kUp, kDown, kHome, kEnd, kPageUp, kPageDown, kEnter, kEscape, kOther };
enum class SetupOutcome { kOpen, kChosen, kQuit };

// Moves the selection or ends the menu. Up at the top and Down at the bottom
// stay where they are.
SetupOutcome press_setup_key(SetupMenu* menu, SetupKey key);

// How many entries the frame shows at once.
constexpr int kSetupVisibleEntries = 14;

TextScreen compose_setup_screen(const SetupMenu& menu);

// Text for a cell row: ASCII kept, everything else shown as '?', cut to
// `width` cells with a trailing '>' when it is longer.
std::string fit_label(const std::string& utf8, size_t width);
