/*
 * Settles the sound choice in two stages that share one SetupChoice. initial_sound_choice fills it
 * from the saved setup and the command line; run_sound_setup needs the opened window, may let the
 * setup screen change it, and hands it to the backend. Either stage may save it, and a returned
 * value is the code to exit with.
 */
#include "app/sound_setup.h"

#include <cstdio>
#include <vector>

#include "platform/live/key_script.h"
#include "platform/live/live_audio.h"
#include "platform/live/live_backend.h"
#include "platform/live/setup_dialog.h"
#include "platform/messages.h"

namespace {

// A failure here only prints a warning, and the start goes on with the choice unsaved. With sound
// off there is no device to try.
void save(const SetupChoice& choice) {
  std::string error;
  // Only an output that opens is saved: a name that fails would leave every
  // later start silent.
  if (choice.sound && !LiveAudio::try_output(choice.audio_device, &error)) {
    print_note("warning: sound setup not saved: cannot open audio device \"%s\" (%s)",
                 choice.audio_device.empty() ? "(default)" : choice.audio_device.c_str(), error.c_str());
    return;
  }
  const std::string path = setup_config_path();
  if (save_setup_config(path, choice, &error))
    print_note("sound setup saved in %s", path.c_str());
  else
    print_note("warning: sound setup not saved: %s", error.c_str());
}

}  // namespace

void add_sound_setup_options(CLI::App& app, SoundSetupOptions* options) {
  app.add_flag("--setup", options->setup,
               "Choose the sound output on a setup screen before the show (default: use the saved "
               "setup)");
  app.add_flag("--save-setup", options->save,
               "Save the sound choice (from --setup, --no-sound or --audio-device) as the default "
               "for later starts (default: not saved)");
}

std::optional<int> initial_sound_choice(const SoundSetupOptions& options, SetupChoice* choice) {
  const bool from_command_line = options.no_sound || options.audio_device_given;
  if (options.save && !options.setup && !from_command_line) {
    std::fprintf(stderr, "moonlark: --save-setup needs --setup, --no-sound or --audio-device\n");
    return 2;
  }
  std::vector<std::string> warnings;
  *choice = load_setup_config(setup_config_path(), &warnings);
  for (const std::string& w : warnings)
    print_note("warning: %s", w.c_str());
  if (options.audio_device_given) *choice = SetupChoice{true, options.audio_device};
  // Comes after the device, so --no-sound wins when both are given.
  if (options.no_sound) *choice = SetupChoice{false, ""};
  // With --setup, saving waits for the choice made on the screen.
  if (options.save && !options.setup) save(*choice);
  return std::nullopt;
}

std::optional<int> run_sound_setup(LiveBackend& backend, const SoundSetupOptions& options,
                                   SetupChoice* choice) {
  start_key_script();  // only when an automated run asks for it
  if (options.setup) {
    // Quitting returns before the save, so the stored setup stays as it was.
    if (run_setup_dialog(backend.sdl_window(), backend.sdl_renderer(), choice) == SetupOutcome::kQuit)
      return 0;
    if (options.save) save(*choice);
  }
  // Reached without --setup too, passing on the choice from the first stage.
  backend.choose_sound(choice->sound, choice->audio_device);
  return std::nullopt;
}
