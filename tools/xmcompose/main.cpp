// xmcompose: writes the show's music module from its score, and measures it.
//   xmcompose compose SCORE OUT.xm      write the module, print the section plan
//   xmcompose timing FILE.xm            order start times from the module itself
//   xmcompose render FILE.xm OUT.wav [UNTIL_SECONDS]
//                                       play through libxmp, write a WAV, print levels
//   xmcompose stem FILE.xm CHANNELS OUT.wav
//                                       the same with only CHANNELS sounding (0-based, "0,1")
//   xmcompose rows FILE.xm              every row as played: order, row, start, ticks, notes
//   xmcompose pitch RECIPE NOTE HZ
//                                       one note of a recipe with vibrato off: pitch deviation
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

#include "compose.h"
#include "instruments.h"
#include "measures.h"
#include "render.h"
#include "xm_timing.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: xmcompose compose SCORE OUT.xm\n"
               "       xmcompose timing FILE.xm\n"
               "       xmcompose render FILE.xm OUT.wav [UNTIL_SECONDS]\n"
               "       xmcompose stem FILE.xm CHANNELS OUT.wav\n"
               "       xmcompose rows FILE.xm\n"
               "       xmcompose pitch RECIPE NOTE HZ\n");
  return 2;
}

int compose(const std::string& score, const std::string& out) {
  xmc::Composition c = xmc::compose_file(score);
  xmc::write_file(out, c.xm);
  xmc::SongTiming timing = xmc::song_timing(c.xm, xmc::kPlayerRate);
  std::printf("%s: %zu bytes, %zu patterns, %zu orders, %.3f s (%.3f s as played at 44.1 kHz)\n",
              out.c_str(), c.xm.size(), c.arrangement.module.patterns.size(),
              c.arrangement.module.orders.size(), xmc::song_timing(c.xm).duration, timing.duration);
  for (const xmc::SectionPlan& s : c.arrangement.sections) {
    double start = timing.order_start[s.first_order];
    std::printf("  %-10s order %2d  bars %2d  bpm %3d  extra %+d ticks  starts %8.3f s (show tick %7.1f)",
                s.name.c_str(), s.first_order, s.bars, s.bpm, s.extra_ticks, start,
                start * xmc::kShowTicksPerSecond);
    if (s.second_bpm) std::printf("  bpm %d from row %d", s.second_bpm, s.second_bpm_row);
    std::printf("\n");
  }
  return 0;
}

int timing(const std::string& file) {
  xmc::SongTiming t = xmc::song_timing(xmc::read_file(file), xmc::kPlayerRate);
  for (size_t i = 0; i < t.order_start.size(); ++i) std::printf("order %zu %.4f\n", i, t.order_start[i]);
  std::printf("duration %.4f\n", t.duration);
  return 0;
}

int render(const std::string& file, const std::string& wav, double until) {
  xmc::Rendering r = xmc::render_with_libxmp(xmc::read_file(file));
  xmc::write_wav(wav, r.frames);
  xmc::LevelReport levels = xmc::measure_levels(r.frames, until);
  std::printf("reported_duration %.3f\n", r.reported_duration);
  std::printf("rendered_length %.3f\n", r.frames.size() / 2.0 / xmc::kRenderRate);
  std::printf("peak_dbfs %.2f\n", levels.peak_dbfs);
  std::printf("clipped_samples %ld\n", levels.clipped);
  std::printf("longest_quiet %.3f\n", levels.longest_quiet);
  std::printf("last_sound %.3f\n", levels.last_sound);
  std::printf("dc_offset_dbfs %.1f\n", xmc::dc_offset_dbfs(r.frames));
  return 0;
}

int stem(const std::string& file, const std::string& channels, const std::string& wav) {
  std::vector<int> solo;
  for (size_t at = 0; at < channels.size();) {
    size_t comma = channels.find(',', at);
    solo.push_back(std::stoi(channels.substr(at, comma - at)));
    at = comma == std::string::npos ? channels.size() : comma + 1;
  }
  xmc::write_wav(wav, xmc::render_with_libxmp(xmc::read_file(file), solo).frames);
  return 0;
}

int rows(const std::string& file) {
  xmc::SongTiming t = xmc::song_timing(xmc::read_file(file), xmc::kPlayerRate);
  for (const xmc::PlayedRow& r : t.rows) {
    std::printf("%d %d %.5f %d", r.order, r.row, r.start, r.ticks);
    for (uint8_t n : r.notes) std::printf(" %d", n);
    std::printf("\n");
  }
  return 0;
}

// The pitch a recipe holds on one long note near HZ, measured from 0.1 s
// (after the attack) to 1.9 s.
int pitch(const std::string& recipe, const std::string& note_name, double hz) {
  auto note = xmc::parse_note_name(note_name);
  if (!note) throw std::runtime_error("'" + note_name + "' is not a note");
  xmc::XmInstrument ins = xmc::make_instrument(recipe);
  ins.vibrato_depth = 0;
  xmc::Rendering r = xmc::render_note(ins, *note, 2.0);
  std::printf("pitch_deviation_cents %.2f\n", xmc::pitch_deviation_cents(r.frames, hz, 0.1, 1.9));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "compose" && argc == 4) return compose(argv[2], argv[3]);
    if (command == "timing" && argc == 3) return timing(argv[2]);
    if (command == "render" && (argc == 4 || argc == 5))
      return render(argv[2], argv[3], argc == 5 ? std::stod(argv[4]) : 1e9);
    if (command == "stem" && argc == 5) return stem(argv[2], argv[3], argv[4]);
    if (command == "rows" && argc == 3) return rows(argv[2]);
    if (command == "pitch" && argc == 5) return pitch(argv[2], argv[3], std::stod(argv[4]));
    return usage();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "xmcompose: %s\n", e.what());
    return 1;
  }
}
