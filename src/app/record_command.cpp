/*
 * Declares the record subcommand and binds its options to the caller's RecordOptions, which must
 * therefore outlive the parsing. While the command line is parsed, the values are checked by the
 * same functions that make_record_plan uses later. The checks throw away the numbers they parse
 * and pass on only the error text, so a bad value is refused before any recording work starts.
 */
#include "app/record_command.h"

#include <string>

#include "driver/timeline.h"

namespace {

// CLI11 takes a non-empty result as the error message and an empty one as success, which is just
// what the parsers in record_options return.
CLI::Validator checked(std::string description, std::function<std::string(const std::string&)> check) {
  return CLI::Validator(std::move(check), std::move(description));
}

// One scene name means its start for --from and its end for --to, hence the flag. It is captured
// by value because the validator is used after this call has returned.
CLI::Validator position_check(bool is_end) {
  return checked("SECONDS|SCENE", [is_end](const std::string& text) {
    int64_t frame;
    return parse_show_position(text, is_end, &frame);
  });
}

}  // namespace

CLI::App* add_record_command(CLI::App& app, RecordOptions* options) {
  std::string scenes;
  for (size_t i = 0; i < show_scene_count; ++i) scenes += std::string(i ? ", " : "") + show_scene_names[i];
  CLI::App* cmd = app.add_subcommand(
      "record",
      "Render the show offline and write it as a video with its sound (.mp4: H.264 and AAC, "
      ".webm: VP9 and Opus, .mkv: H.264 and FLAC, through ffmpeg) or as the sound alone "
      "(.wav: 44.1 kHz stereo 16-bit)");
  cmd->add_option("FILE", options->file, std::string("File to write: ") + record_extensions())
      ->required()
      ->check(checked("FILE", [](const std::string& file) {
        Container container;
        return container_for(file, &container);
      }));
  cmd->add_option("--size", options->size, "Picture size, nearest-neighbour scaled (default: 1280x960, "
                                           "the 4:3 picture with square pixels)")
      ->check(checked("WxH", [](const std::string& text) {
        int w, h;
        return parse_size(text, &w, &h);
      }));
  cmd->add_option("--fps", options->fps, "Frame rate: 70, the show's own (default), or lower, "
                                         "such as 60, with frames picked by time")
      ->check(checked("1..70", [](const std::string& text) {
        // std::stoi throws when the text does not start with a number or overflows an int, but it
        // stops quietly at the first character that does not fit: "60.5" gives 60 with 2 of 4
        // characters used, so the length test is what refuses it.
        try {
          size_t used = 0;
          int fps = std::stoi(text, &used);
          return used == text.size() ? check_fps(fps) : "frame rate " + text + " is not a whole number";
        } catch (const std::exception&) {
          return "frame rate " + text + " is not a whole number";
        }
      }));
  cmd->add_option("--from", options->from,
                  "Start at a time in seconds (12.5, 1:05) or at a scene: " + scenes + " (default: 0)")
      ->check(position_check(false));
  cmd->add_option("--to", options->to,
                  "End at a time in seconds or at the end of a scene (default: the end of the show)")
      ->check(position_check(true));
  cmd->add_flag("-n,--no-clobber", options->no_clobber, "Do not replace an existing FILE (default: replace)");
  return cmd;
}
