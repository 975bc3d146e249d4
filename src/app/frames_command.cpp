/*
 * Declares and checks the options of the frames command, then renders the show offline into
 * numbered PNGs and frames.csv. check_frames_options has to run before write_frames, because it
 * turns the position texts into the from and to that the rendering reads. In write_frames the
 * backend's on_frame callback hands each wanted picture to a FrameWriter and its row to a
 * FramesIndex. A shared `failed` flag and the stop signals end the show early. The csv is written
 * last, once the writer has finished.
 */
#include "app/frames_command.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "app/frames_index.h"
#include "app/progress_bar.h"
#include "app/record/record_options.h"
#include "app/show_runner.h"
#include "app/stop_signals.h"
#include "app/view_picture.h"
#include "driver/position_text.h"
#include "driver/show_position.h"
#include "driver/timeline.h"
#include "platform/io/frame_files.h"
#include "platform/io/frame_writer.h"
#include "platform/io/frames_folder.h"
#include "platform/io/output_file.h"
#include "platform/messages.h"
#include "platform/offline/offline_backend.h"
#include "platform/process.h"

// The options are bound to the addresses of *options, which must stay in place until the parse is
// over.
CLI::App* add_frames_command(CLI::App& app, FramesOptions* options) {
  CLI::App* cmd = app.add_subcommand(
      "frames", "Render the show offline (one tick per frame) as DIR/NNNNNN.png and DIR/frames.csv");
  // Without DIR the parse fails, and parse_command_line then looks for a name that was read as an
  // option.
  cmd->add_option("DIR", options->dir, "Directory to write into (made if missing)")->required();
  cmd->add_option("--from", options->from_text,
                  "First frame to write: a frame (140, #140), a time (12.5s, 1:05) or a scene (default: 0)")
      ->type_name("POS");
  cmd->add_option("--to", options->to_text,
                  "Last frame to write, written the same way; a scene: its last frame "
                  "(default: the end of the show)")
      ->type_name("POS");
  cmd->add_flag("-n,--no-clobber", options->no_clobber, "Replace no existing file (default: replace)");
  cmd->add_flag("--clean", options->clean,
                "First remove an earlier run's frames (NNNNNN.png and frames.csv, nothing else)");
  cmd->add_option("--view", options->view,
                  "Write this \"how it's made\" view (grid, heights, wire, palette, ...) as RGB pictures, "
                  "for the frames whose scene has it")
      ->type_name("NAME");
  cmd->add_option("--size", options->size_text, "The view pictures' size (default: 1280x960)")->type_name("WxH");
  cmd->add_flag("--resume", options->resume,
                "Keep the frames already there that are whole (a PNG of ours from its header to its end) "
                "and write only the others, as after a stopped run");
  cmd->footer("frames.csv lists every frame of the folder that moonlark wrote, by number: a later run "
              "adds its rows to the earlier ones. Its ticks are the clock as the scene saw it: the end card "
              "sets the clock to 0 twice, so its pulse and its fade start again from 0.\n"
              "Every PNG says its pixels are 1.2 times as tall as wide (pHYs 6:5), so viewers show it at 4:3.\n\n"
              "Positions (--from, --to, and --start, whose bare number is seconds here too):\n" +
              position_forms_text() + "Scenes:\n" + scene_table_text());
  return cmd;
}

std::string frames_usage() {
  return "usage: moonlark frames DIR [--from POS] [--to POS] [-n] [--clean | --resume] [--view NAME [--size WxH]]; "
         "see moonlark frames --help";
}

std::string check_frames_options(FramesOptions* options) {
  if (options->clean && options->resume)
    return "--clean and --resume exclude each other: --clean removes the frames --resume would keep";
  if (!options->view.empty() && options->resume)
    return "--resume keeps the plain frames of an earlier run; it does not go with --view";
  ShowSpan span;
  // --start takes the place of --from and differs in what a bare number means: 12 is frame 12
  // after --from, but second 12 after --start.
  const PositionArgument from = options->start_text.empty()
                                    ? PositionArgument{"--from", options->from_text, BareNumber::kFrame}
                                    : PositionArgument{"--start", options->start_text, BareNumber::kSeconds};
  std::string error =
      read_show_span(from, {"--to", options->to_text, BareNumber::kFrame}, SpanEnd::kLast, &span);
  if (!error.empty()) return error;
  if (!options->view.empty()) {
    if (error = check_view_name(options->view); !error.empty()) return error;
    if (error = parse_size(options->size_text, &options->width, &options->height); !error.empty()) return error;
  }
  // span.end is one past the last frame, so an end of 141 gives a `to` of 140. An end at the
  // show's end becomes -1, which write_frames reads as no limit.
  options->from = span.first;
  options->to = span.end == kShowFrames ? -1 : span.end - 1;
  return "";
}

namespace {

std::string seconds_text(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", seconds);
  return text;
}

// What became of an earlier run's frames, for the summary.
std::string old_frames_note(const OldFrames& old, bool cleaned, int64_t from, int64_t last, int64_t resumed) {
  if (old.frames.empty() && !old.csv) return "";
  if (cleaned)
    return "; " + std::to_string(old.frames.size()) + " old frame" + (old.frames.size() == 1 ? "" : "s") +
           (old.csv ? " and frames.csv" : "") + " removed first (--clean)";
  int64_t in_range = 0;
  // Each comparison adds 1 when the frame lies in the range, both ends included.
  for (int64_t f : old.frames) in_range += f >= from && f <= last;
  // With 10 old frames, 6 of them in the range and 4 resumed, 2 are replaced and 4 are kept
  // outside it.
  const int64_t replaced = in_range - resumed;
  const int64_t kept = static_cast<int64_t>(old.frames.size()) - in_range;
  return "; old frames there: " + std::to_string(replaced) + " replaced, " +
         (resumed > 0 ? std::to_string(resumed) + " whole ones kept (--resume), " + std::to_string(kept) +
                            " outside the range kept"
                      : std::to_string(kept) + " kept") +
         " (--clean removes them first)";
}

// frames.csv can hold a row for each of the 1,000,000 names NNNNNN.png.
constexpr size_t kMostCsvBytes = 64 << 20;

}  // namespace

// Returns 0 when done, 1 for a failure of its own, stop_exit_code() after a signal, or the show's
// own code.
int write_frames(const FramesOptions& options) {
  auto fail = [](const std::string& why) {
    std::fprintf(stderr, "moonlark: frames: %s\n", why.c_str());
    return 1;
  };
  const auto started = std::chrono::steady_clock::now();
  const Replace replace = options.no_clobber ? Replace::kRefused : Replace::kAllowed;
  std::string error;
  if (!make_directories(options.dir, &error)) return fail(error);
  const std::string csv_path = options.dir + "/frames.csv";
  const int64_t show_end = kShowFrames - 1;
  // A negative `to` means the show's end; a larger one is cut back to it.
  const int64_t last = options.to >= 0 ? std::min<int64_t>(options.to, show_end) : show_end;

  // Whatever would be replaced is checked now, not after the render: a link,
  // a read-only frame, a directory under a frame's name.
  const OldFrames old = find_old_frames(options.dir);
  std::set<int64_t> whole;  // frames in the range that --resume keeps
  FramesIndex index;
  if (options.clean) {
    if (!remove_old_frames(options.dir, old, &error)) return fail(error);
  } else {
    for (int64_t f : old.frames) {
      // Old frames outside the range are not written by this run, so they need no check.
      if (f < options.from || f > last) continue;
      const std::string path = FrameWriter::frame_path(options.dir, f);
      // A whole frame skips check_output because it will not be written again; this lets --resume
      // go with --no-clobber.
      if (options.resume && is_whole_frame_png(path)) {
        whole.insert(f);
        continue;
      }
      if (std::string why = check_output(path, replace); !why.empty()) return fail(why);
    }
    // The earlier rows of the frames still there; this run's range gets new ones.
    std::string old_csv;
    // If the old csv cannot be read, the run goes on without its rows. The limit of 64 << 20 is
    // 67,108,864 bytes, about 67 for each of a million rows.
    if (old.csv && read_small_text_file(csv_path, kMostCsvBytes, &old_csv)) {
      const std::set<int64_t> present(old.frames.begin(), old.frames.end());
      // With a range of 100 to 200, row 50 stays if its PNG is still there, while row 150 is left
      // out and set anew during the render.
      index.merge_old(old_csv, [&](int64_t f) { return present.count(f) && (f < options.from || f > last); });
    }
  }
  OutputFile csv;
  // Created before the render so that a failure shows at once, but filled and committed only at
  // the end.
  if (!csv.create(csv_path, replace, &error)) return fail(error);

  StopSignalGuard stop_guard;
  FrameWriter writer(options.dir, replace);
  // Both ends count: 100 to 200 is 101 frames.
  ProgressBar bar(last - options.from + 1, kShowFps);
  OfflineBackend backend;
  backend.set_data_dirs(data_search_path(options.data_dir));
  // Carries a write failure from the callback to the condition that ends the show.
  bool failed = false;
  backend.on_frame = [&](const OfflineFrame& frame) {
    // The show runs from its beginning whatever `from` is, so the earlier frames arrive here and
    // are passed over.
    if (failed || stop_requested() || frame.index < options.from || frame.index > last) return;
    if (!options.view.empty()) {
      // Drawn now, while the scene's state is this frame's; encoded on the
      // writer's threads.
      std::vector<uint8_t> rgb;
      if (!draw_view_picture(frame, options.view, options.width, options.height, &rgb)) {
        // Returns before index.set, so a frame without the view gets no row in frames.csv, though
        // the bar still moves on.
        bar.update(frame.index - options.from + 1);  // no such view in this scene: nothing written
        return;
      }
      if (!writer.add_rgb(frame.index, std::move(rgb), options.width, options.height)) {
        failed = true;
        return;
      }
    } else if (!whole.count(frame.index) && !writer.add(frame.index, frame.screen, *frame.dac)) {
      failed = true;
      return;
    }
    // Reached for resumed frames too, whose old rows were left out of the merge.
    index.set(frame.index, frame.ticks, frame.step);
    bar.update(frame.index - options.from + 1);
  };
  // Ends the show once the last wanted frame is reached, so a short range near the beginning does
  // not render the rest.
  const int code = run_offline_show(backend, ShowStart{}, [&](int64_t frame) {
    return failed || stop_requested() || frame >= last;
  });
  // Comes before every exit below, which read the writer's last complete frame, its error or its
  // count.
  const bool written = writer.finish();
  bar.finish();
  // Tested first, so a stopped run is reported as stopped even if a write failed as well.
  if (stop_requested()) {
    const int64_t done = writer.last_complete();
    const std::string through =
        done < 0 ? "no frame written" : "frames written through " + base_name_of(FrameWriter::frame_path(options.dir, done));
    std::fprintf(stderr, "moonlark: frames: stopped by %s; %s; frames.csv not written (--resume goes on from there)\n",
                 signal_name(stop_signal()).c_str(), through.c_str());
    return stop_exit_code();
  }
  // Tested before the show's code, since a failed write also ends the show and is the real reason.
  if (!written) return fail(writer.error());
  if (code != 0) return code;  // the show has said why (ember.cmp unreadable, ...)
  const std::string csv_text = index.text();
  // The commit is tried only if the write succeeded, and comes after the PNGs that the rows
  // describe.
  if (!csv.write(csv_text.data(), csv_text.size(), &error) || !csv.commit(&error)) return fail(error);
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // Resumed frames were never handed to the writer; they appear in the closing note instead.
  const int64_t count = writer.written();
  print_note("frames: %lld frame%s and frames.csv written to %s in %s%s", static_cast<long long>(count),
             count == 1 ? "" : "s", options.dir.c_str(), seconds_text(took).c_str(),
             old_frames_note(old, options.clean, options.from, last, static_cast<int64_t>(whole.size())).c_str());
  return 0;
}
