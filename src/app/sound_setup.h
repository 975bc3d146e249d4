// Which sound output the show uses: the saved setup, overridden by the
// command line, or chosen on the setup screen; and saving that choice.
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>

#include "platform/setup_config.h"

class LiveBackend;

struct SoundSetupOptions {
  bool setup = false;       // --setup
  bool save = false;        // --save-setup
  bool no_sound = false;    // --no-sound
  std::string audio_device; // --audio-device
  bool audio_device_given = false;
};

// Adds --setup and --save-setup.
void add_sound_setup_options(CLI::App& app, SoundSetupOptions* options);

// The choice before any window opens: saved setup, then the command line.
// Warnings about the saved file go to stderr. Saves it when asked without
// --setup. Returns an exit code when the program should stop (2: --save-setup
// with nothing to save).
std::optional<int> initial_sound_choice(const SoundSetupOptions& options, SetupChoice* choice);

// With --setup, shows the setup screen in the opened window and hands the
// choice to the backend (and saves it when asked). Returns an exit code when
// the program should stop (0: Escape on the setup screen).
std::optional<int> run_sound_setup(LiveBackend& backend, const SoundSetupOptions& options,
                                   SetupChoice* choice);
