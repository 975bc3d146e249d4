/*
 * Turns sound into single figures. An instrument can be wrapped in a minimal one-note module and
 * played through libxmp, and the resulting stereo frames then reduced to a pitch or DC reading.
 * Pitch is read from how the phase at the expected frequency drifts between closely spaced
 * windows, DC from each channel's plain average.
 */
#include "measures.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "synth.h"

namespace xmc {

Rendering render_note(const XmInstrument& instrument, int note, double seconds) {
  XmModule m;
  m.name = "note";
  m.channels = 2;
  m.default_speed = 6;
  m.default_bpm = 125;
  m.instruments.push_back(instrument);
  XmPattern p;
  // A row lasts 6 * 2.5 / 125 = 0.12 s, so 2.0 s needs 16.67 rows, rounded up to 17. The cap of
  // 256 rows limits a note to 30.72 s.
  p.rows = std::clamp(int(std::ceil(seconds / (6 * 2.5 / 125))), 1, 256);
  p.cells.assign(static_cast<size_t>(p.rows) * 2, XmCell{});
  p.cells[0].note = uint8_t(note);
  p.cells[0].instrument = 1;
  m.patterns.push_back(p);
  m.orders.push_back(0);
  return render_with_libxmp(write_xm(m));
}

double pitch_deviation_cents(const std::vector<int16_t>& frames, double frequency, double from,
                             double to) {
  const double rate = kRenderRate;
  const size_t count = frames.size() / 2;
  const size_t window = static_cast<size_t>(std::lrint(16.0 * rate / frequency));
  const size_t hop = static_cast<size_t>(rate / 1000.0);
  size_t first = static_cast<size_t>(from * rate), last = std::min(count, static_cast<size_t>(to * rate));
  // Leaves at least three windows, so the division by phase.size() - 1 below is defined.
  if (last < first + window + 2 * hop) return 0.0;
  std::vector<double> phase;
  for (size_t start = first; start + window <= last; start += hop) {
    std::complex<double> sum = 0.0;
    for (size_t i = 0; i < window; ++i) {
      size_t n = start + i;
      double w = 0.5 - 0.5 * std::cos(2.0 * kPi * (i + 0.5) / window);
      double x = double(frames[2 * n]) + double(frames[2 * n + 1]);
      // The reference turns with the absolute n, not i, so a steady tone at exactly `frequency`
      // keeps one phase and only its offset appears as drift.
      sum += w * x * std::polar(1.0, -2.0 * kPi * frequency * n / rate);
    }
    double p = std::arg(sum);
    if (!phase.empty()) {  // unwrap
      while (p - phase.back() > kPi) p -= 2.0 * kPi;
      while (p - phase.back() < -kPi) p += 2.0 * kPi;
    }
    phase.push_back(p);
  }
  const double step = hop / rate;
  double mean = frequency + (phase.back() - phase.front()) / (2.0 * kPi * step * (phase.size() - 1));
  double worst = 0.0;
  for (size_t i = 1; i < phase.size(); ++i) {
    double f = frequency + (phase[i] - phase[i - 1]) / (2.0 * kPi * step);
    worst = std::max(worst, std::fabs(1200.0 * std::log2(f / mean)));
  }
  return worst;
}

double dc_offset_dbfs(const std::vector<int16_t>& frames) {
  double sum[2] = {0.0, 0.0};
  for (size_t i = 0; i < frames.size(); ++i) sum[i % 2] += frames[i];
  double n = std::max<size_t>(1, frames.size() / 2);
  double mean = std::max(std::fabs(sum[0] / n), std::fabs(sum[1] / n));
  return mean > 0.0 ? 20.0 * std::log10(mean / 32768.0) : -200.0;
}

}  // namespace xmc
