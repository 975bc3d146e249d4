/*
 * Plays a module held in memory to its end and reduces or stores the samples. The libxmp context
 * lives only inside the render call: load, start, pull small buffers until the player stops, then
 * end, release and free in that order. The resulting interleaved 16-bit frames are the shared
 * currency, which the WAV writer saves unchanged and the level meter scans for peak, clipping and
 * silence.
 */
#include "render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <xmp.h>

namespace xmc {

Rendering render_with_libxmp(const std::vector<uint8_t>& xm, const std::vector<int>& solo) {
  xmp_context ctx = xmp_create_context();
  std::vector<uint8_t> copy = xm;
  if (xmp_load_module_from_memory(ctx, copy.data(), static_cast<long>(copy.size())) != 0) {
    xmp_free_context(ctx);
    throw std::runtime_error("libxmp cannot load the module");
  }
  Rendering out;
  xmp_module_info info;
  xmp_get_module_info(ctx, &info);
  out.reported_duration = info.seq_data[0].duration / 1000.0;
  // -1 marks an order that has not been heard; it stays so if playback never reaches that order.
  out.order_start.assign(static_cast<size_t>(info.mod->len), -1.0);
  xmp_start_player(ctx, kRenderRate, 0);
  xmp_set_player(ctx, XMP_PLAYER_MODE, XMP_MODE_FT2);
  xmp_set_player(ctx, XMP_PLAYER_VOLUME, 100);
  if (!solo.empty())
    for (int ch = 0; ch < info.mod->chn; ++ch)
      xmp_channel_mute(ctx, ch, std::find(solo.begin(), solo.end(), ch) == solo.end() ? 1 : 0);
  // Small buffers, so an order change is timed to within 5.8 ms.
  std::vector<int16_t> buffer(2 * 256);
  for (;;) {
    size_t before = out.frames.size() / 2;
    // The size is in bytes: 512 samples make 1024 bytes, or 256 stereo frames. The final 1 stops
    // playback when the module first loops, without which this loop would not end.
    if (xmp_play_buffer(ctx, buffer.data(), static_cast<int>(buffer.size() * 2), 1) != 0) break;
    xmp_frame_info fi;
    xmp_get_frame_info(ctx, &fi);
    // Only the first visit sets the time, so an order played again keeps its earliest start.
    if (fi.pos >= 0 && fi.pos < static_cast<int>(out.order_start.size()) && out.order_start[fi.pos] < 0)
      out.order_start[fi.pos] = static_cast<double>(before) / kRenderRate;
    out.frames.insert(out.frames.end(), buffer.begin(), buffer.end());
  }
  xmp_end_player(ctx);
  xmp_release_module(ctx);
  xmp_free_context(ctx);
  return out;
}

void write_wav(const std::string& path, const std::vector<int16_t>& frames) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path);
  auto u32 = [f](uint32_t v) { uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; std::fwrite(b, 1, 4, f); };
  auto u16 = [f](uint16_t v) { uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)}; std::fwrite(b, 1, 2, f); };
  uint32_t bytes = static_cast<uint32_t>(frames.size() * 2);
  // The RIFF size counts what follows it: 36 header bytes plus the samples. Integers go out byte
  // by byte, low byte first, whatever the host's byte order.
  std::fwrite("RIFF", 1, 4, f); u32(36 + bytes);
  std::fwrite("WAVEfmt ", 1, 8, f); u32(16); u16(1); u16(2); u32(kRenderRate);
  u32(kRenderRate * 4); u16(4); u16(16);
  std::fwrite("data", 1, 4, f); u32(bytes);
  for (int16_t s : frames) u16(static_cast<uint16_t>(s));
  std::fclose(f);
}

LevelReport measure_levels(const std::vector<int16_t>& frames, double until_seconds) {
  LevelReport report;
  int peak = 0;
  for (int16_t s : frames) {
    // Widened to int before negating, because -32768 has no positive 16-bit counterpart.
    int a = s < 0 ? -int(s) : int(s);
    peak = std::max(peak, a);
    if (a >= 32767) ++report.clipped;
  }
  report.peak_dbfs = peak ? 20.0 * std::log10(peak / 32768.0) : -200.0;
  const size_t window = kRenderRate / 20;
  const size_t limit = std::min(frames.size() / 2, static_cast<size_t>(until_seconds * kRenderRate));
  // -60 dB is a factor of 0.001, so a window is quiet when its RMS over both channels is under
  // 32.768.
  const double quiet = 32768.0 * std::pow(10.0, -60.0 / 20.0);
  double run = 0.0;
  for (size_t start = 0; start + window <= frames.size() / 2; start += window) {
    double sum = 0.0;
    for (size_t i = 2 * start; i < 2 * (start + window); ++i) sum += double(frames[i]) * frames[i];
    bool silent = std::sqrt(sum / (2.0 * window)) < quiet;
    if (!silent) report.last_sound = double(start + window) / kRenderRate;
    // Windows past the limit still move last_sound, but no longer count towards longest_quiet.
    if (start + window > limit) continue;
    run = silent ? run + double(window) / kRenderRate : 0.0;
    report.longest_quiet = std::max(report.longest_quiet, run);
  }
  return report;
}

}  // namespace xmc
