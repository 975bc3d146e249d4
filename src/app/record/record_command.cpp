/*
 * Describes the record subcommand to CLI11, which fills the caller's RecordOptions while it
 * parses. The checks on FILE and --size run the same functions that make_record_plan calls later,
 * so a bad value already ends as a parse error. Positions and the view name are stored as plain
 * text and judged when the plan is made.
 */
#include "app/record/record_command.h"

#include <string>

#include "app/cli/number_option.h"
#include "driver/position_text.h"

namespace {

// The checks return an empty string for a good value and the complaint otherwise, which is also
// what CLI11 expects of a validator, so their text reaches the user unchanged.
CLI::Validator checked(std::string description, std::function<std::string(const std::string&)> check) {
  return CLI::Validator(std::move(check), std::move(description));
}

}  // namespace

std::string record_usage() {
  // The extensions come from record_extensions(), but the options are listed by hand: a new one
  // must be added here too.
  return std::string("usage: moonlark record FILE (") + record_extensions() +
         ") [--size WxH] [--stretch] [--fps N] [--from POS] [--to POS] [--view NAME] [-n]; see moonlark record --help";
}

// CLI11 keeps references to the fields of `options` and writes them during the parse, so the
// object must outlive it. Options left out keep the defaults set in RecordOptions.
CLI::App* add_record_command(CLI::App& app, RecordOptions* options) {
  CLI::App* cmd = app.add_subcommand(
      "record",
      "Render the show offline and write it as a video with its sound (.mp4: H.264 and AAC, "
      ".webm: VP9 and Opus, .mkv: H.264 and FLAC, through ffmpeg) or as the sound alone "
      "(.wav: 44.1 kHz stereo 16-bit)");
  cmd->footer("While it runs, a video needs about twice its finished size free beside FILE (the "
              "encoded segments and the sound wait there to be joined); the file appears only "
              "when complete. A FILE starting with '-' is written ./-name.mp4 or after --.\n\n"
              "Positions (--from, --to, --start):\n" + position_forms_text() + "Scenes:\n" + scene_table_text());
  cmd->add_option("FILE", options->file, std::string("File to write: ") + record_extensions())
      ->required()
      ->check(checked("FILE", [](const std::string& file) {
        // Only the message matters here; make_record_plan works out the container again.
        Container container;
        return container_for(file, &container);
      }));
  cmd->add_option("--size", options->size,
                  "Video size; the 4:3 picture is scaled nearest-neighbour to the largest size that "
                  "fits and centred, with black bars on the other sides (default: 1280x960, square pixels)")
      ->check(checked("WxH", [](const std::string& text) {
        int w, h;
        return parse_size(text, &w, &h);
      }));
  cmd->add_flag("--stretch", options->stretch, "Fill the whole --size, ignoring the 4:3 shape (default: off)");
  // These bounds repeat the ones in check_fps, so change both together.
  add_whole_number_option(*cmd, "--fps", &options->fps, 1, kShowFps,
                          "Frame rate: 70, the show's own (default), or lower, such as 60, with frames "
                          "picked by time");
  cmd->add_option("--from", options->from,
                  "Start here: a time (12.5, 12.5s, 1:05), a frame (#140) or a scene (default: the start)")
      ->type_name("POS");
  cmd->add_option("--to", options->to,
                  "Stop here, written the same way; a scene: at its end (default: the end of the show)")
      ->type_name("POS");
  cmd->add_option("--view", options->view,
                  "Record this \"how it's made\" view (grid, heights, wire, palette, ...) drawn at the picture's "
                  "size; frames whose scene has no such view show the plain picture (not for .wav)")
      ->type_name("NAME");
  cmd->add_flag("-n,--no-clobber", options->no_clobber, "Do not replace an existing FILE (default: replace)");
  return cmd;
}
