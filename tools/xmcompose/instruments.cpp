#include "instruments.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>

#include "synth.h"

namespace xmc {
namespace {

// A one-shot recorded at 44.1 kHz plays at its own speed on C-4 with these.
void tune_one_shot(XmSample& s) {
  s.relative_note = 29;
  s.finetune = -24;
}

// A 256-frame cycle plays C-4 (261.3 Hz, 2 cents flat) with relative note 36
// (a 128-frame cycle with 24); the finetune stays 0 so every player tunes it
// the same.
void tune_cycle(XmSample& s, int cycle_frames = kCycleFrames) {
  s.relative_note = int8_t(cycle_frames == kCycleFrames ? 36 : 24);
  s.finetune = 0;
}

XmInstrument one_shot(const char* name, double seconds, double peak,
                      const std::function<double(double)>& f) {
  XmInstrument ins;
  ins.name = name;
  ins.sample.name = name;
  ins.sample.frames = to_pcm(render_one_shot(seconds, f), peak);
  tune_one_shot(ins.sample);
  return ins;
}

// Fades the last few milliseconds of a one-shot to zero so it never ends in a click.
double tail(double t, double length) {
  double left = length - t;
  return left < 0.004 ? left / 0.004 : 1.0;
}

// A short body that leaves the bass room between beats, with a click that
// carries on small speakers.
XmInstrument kick() {
  double phase = 0.0;
  return one_shot("kick", 0.30, 0.95, [phase](double t) mutable {
    double f = 52.0 + 150.0 * std::exp(-t / 0.028) + 500.0 * std::exp(-t / 0.0025);
    phase += f / kOneShotRate;
    double body = std::sin(2.0 * kPi * phase) * std::exp(-t / 0.085);
    double click = t < 0.003 ? (1.0 - t / 0.003) * 0.6 : 0.0;
    return std::tanh(1.6 * (body + click)) * tail(t, 0.30);
  });
}

XmInstrument tom() {
  double phase = 0.0;
  return one_shot("tom", 0.5, 0.9, [phase](double t) mutable {
    double f = 150.0 + 70.0 * std::exp(-t / 0.05);
    phase += f / kOneShotRate;
    return std::sin(2.0 * kPi * phase) * std::exp(-t / 0.16) * tail(t, 0.5);
  });
}

XmInstrument snare() {
  Noise noise(0x5EED1234u);
  OnePole low(9000.0), high(900.0);
  double phase = 0.0;
  return one_shot("snare", 0.45, 0.9, [=](double t) mutable {
    double f = 185.0 + 40.0 * std::exp(-t / 0.02);
    phase += f / kOneShotRate;
    double tone = std::sin(2.0 * kPi * phase) * std::exp(-t / 0.045);
    double hiss = high.highpass(low.lowpass(noise.next())) * std::exp(-t / 0.16);
    return (0.55 * tone + 1.1 * hiss) * tail(t, 0.45);
  });
}

XmInstrument cymbal(const char* name, double seconds, double decay, double peak, uint32_t seed) {
  Noise noise(seed);
  OnePole high1(4800.0), high2(4800.0);
  return one_shot(name, seconds, peak, [=](double t) mutable {
    double src = 0.6 * metal(t) + 0.7 * noise.next();
    double bright = high2.highpass(high1.highpass(src));
    double attack = t < 0.001 ? t / 0.001 : 1.0;
    return bright * attack * std::exp(-t / decay) * tail(t, seconds);
  });
}

XmInstrument crash() {
  Noise noise(0xC0FFEEu);
  OnePole high(3000.0), low(12000.0);
  const double seconds = 1.8;
  return one_shot("crash", seconds, 0.9, [=](double t) mutable {
    double src = 0.5 * metal(t * 1.37) + noise.next();
    double v = low.lowpass(high.highpass(src));
    return v * (std::exp(-t / 0.45) + 0.3 * std::exp(-t / 0.05)) * tail(t, seconds);
  });
}

// Noise swell that rises in level and brightness: used to lead into a new section.
XmInstrument riser() {
  Noise noise(0xABCDEFu);
  double band = 0.0, low = 0.0;
  const double seconds = 1.6;
  return one_shot("riser", seconds, 0.85, [=](double t) mutable {
    double x = t / seconds;
    double f = 400.0 * std::pow(20.0, x);
    double k = 2.0 * std::sin(kPi * f / kOneShotRate);
    // State-variable band-pass with a moderate Q.
    double high = noise.next() - low - 0.7 * band;
    band += k * high;
    low += k * band;
    double release = x > 0.97 ? (1.0 - x) / 0.03 : 1.0;
    return band * x * x * release;
  });
}

XmInstrument looped_cycles(const char* name, int evolving, int harmonics,
                           const HarmonicShape& shape, double peak) {
  std::vector<double> phases(harmonics + 1, 0.0);
  XmInstrument ins;
  ins.name = name;
  ins.sample.name = name;
  ins.sample.frames = to_pcm(render_cycles(evolving + 1, harmonics, shape, phases), peak);
  ins.sample.loop_start = static_cast<uint32_t>(evolving) * kCycleFrames;
  ins.sample.loop_length = kCycleFrames;
  tune_cycle(ins.sample);
  return ins;
}

// Saw bass whose brightness closes over the first 48 cycles, like a filter
// envelope, and stays bright enough to be heard above the kick. The first
// cycle fades in: a saw that starts at phase 0 leans positive until it has
// run whole cycles, so short notes cut mid-cycle would add up to a DC
// offset; a one-cycle ramp cancels that lean on average.
XmInstrument bass() {
  const int evolving = 48;
  auto shape = [evolving](int h, double c) {
    if (c <= 0.0) return 0.0;
    double cutoff = 9.0 + 24.0 * std::exp(-std::min(c, double(evolving)) / 10.0);
    double filter = 1.0 / std::sqrt(1.0 + std::pow(h / cutoff, 4.0));
    double saw = (h % 2 ? 1.0 : -1.0) / h;
    return saw * filter * (h == 1 ? 0.8 : 1.0);
  };
  XmInstrument ins = looped_cycles("bass", evolving, 48, shape, 0.9);
  ins.volume_envelope = {{{0, 64}, {4, 58}, {24, 44}, {80, 38}}, 3};
  ins.fadeout = 0x500;
  return ins;
}

// Hollow, bright pluck for arpeggios; its tone closes fast.
XmInstrument pluck() {
  const int evolving = 24;
  auto shape = [evolving](int h, double c) {
    double cutoff = 3.0 + 30.0 * std::exp(-std::min(c, double(evolving)) / 5.0);
    double filter = 1.0 / std::sqrt(1.0 + std::pow(h / cutoff, 4.0));
    return (h % 2 ? 1.0 : 0.35) / h * filter;
  };
  XmInstrument ins = looped_cycles("pluck", evolving, 20, shape, 0.9);
  ins.volume_envelope = {{{0, 64}, {5, 34}, {18, 14}, {50, 0}}, -1};
  ins.fadeout = 0x800;
  return ins;
}

// Soft, nearly sine voice for held harmony notes: a few low harmonics, a
// slow attack and a gentle vibrato, so it sits behind the lead.
XmInstrument flute() {
  auto shape = [](int h, double c) {
    static constexpr double kLevels[] = {0.0, 1.0, 0.22, 0.12, 0.05, 0.03};
    return c <= 0.0 ? 0.0 : kLevels[h];
  };
  XmInstrument ins = looped_cycles("flute", 1, 5, shape, 0.9);
  ins.volume_envelope = {{{0, 0}, {8, 64}, {30, 54}}, 2};
  ins.fadeout = 0x400;
  ins.vibrato_type = 0;
  ins.vibrato_sweep = 80;
  ins.vibrato_depth = 4;
  ins.vibrato_rate = 8;
  return ins;
}

// Frequency-modulated bell: the modulation index decays to a small steady
// value, so the tail is a single looped cycle.
XmInstrument bell() {
  const int evolving = 160;
  const double index0 = 3.2, index_tail = 0.25, tau = 38.0;
  const double end = std::exp(-evolving / tau);
  std::vector<double> signal(static_cast<size_t>(evolving + 1) * kCycleFrames);
  for (size_t n = 0; n < signal.size(); ++n) {
    double c = static_cast<double>(n) / kCycleFrames;
    double decay = c >= evolving ? 0.0 : (std::exp(-c / tau) - end) / (1.0 - end);
    double index = index_tail + (index0 - index_tail) * decay;
    double x = 2.0 * kPi * c;
    signal[n] = std::sin(x + index * std::sin(3.0 * x));
  }
  XmInstrument ins;
  ins.name = "bell";
  ins.sample.name = "bell";
  ins.sample.frames = to_pcm(signal, 0.9);
  ins.sample.loop_start = static_cast<uint32_t>(evolving) * kCycleFrames;
  ins.sample.loop_length = kCycleFrames;
  tune_cycle(ins.sample);
  ins.volume_envelope = {{{0, 64}, {8, 46}, {40, 26}, {120, 10}, {260, 0}}, -1};
  ins.fadeout = 0x300;
  return ins;
}

// Pulse lead whose width sweeps slowly: from half to a fifth of the cycle
// and back over a 576-cycle loop (0.65 s at A-5). The pulse stays centred on
// the cycle, so the harmonics keep their phases and the pitch holds while
// the width moves.
XmInstrument lead() {
  const int cycle = kCycleFrames / 2;
  const int cycles = 576;
  const int length = cycles * cycle;
  std::vector<double> signal(length);
  for (int n = 0; n < length; ++n) {
    double x = static_cast<double>(n) / cycle;
    double duty = 0.5 - 0.3 * (0.5 - 0.5 * std::cos(2.0 * kPi * n / length));
    double v = 0.0;
    for (int h = 1; h <= 18; ++h) {
      double soften = 1.0 / (1.0 + (h / 10.0) * (h / 10.0));
      v += 2.0 / (h * kPi) * std::sin(kPi * h * duty) * std::cos(2.0 * kPi * h * (x - 0.5)) * soften;
    }
    signal[n] = v;
  }
  XmInstrument ins;
  ins.name = "lead";
  ins.sample.name = "lead";
  ins.sample.frames = to_pcm(signal, 0.9);
  ins.sample.loop_start = 0;
  ins.sample.loop_length = length;
  tune_cycle(ins.sample, cycle);
  ins.volume_envelope = {{{0, 0}, {2, 64}, {12, 52}, {40, 46}}, 3};
  ins.fadeout = 0x300;
  ins.vibrato_type = 0;
  ins.vibrato_sweep = 60;
  ins.vibrato_depth = 3;
  ins.vibrato_rate = 10;
  return ins;
}

// Three detuned saws, each completing a whole number of cycles in the
// 128-cycle loop (127, 128, 129), so the chorus beats loop seamlessly.
XmInstrument pad(const char* name, uint32_t seed, uint8_t panning) {
  const int base = 128;
  const int length = base * kCycleFrames;
  std::vector<double> sine(length);
  for (int n = 0; n < length; ++n) sine[n] = std::sin(2.0 * kPi * n / length);
  std::vector<double> signal(length, 0.0);
  Noise noise(seed);
  const int detunes[] = {-1, 0, 1};
  const double levels[] = {0.7, 1.0, 0.7};
  for (int v = 0; v < 3; ++v) {
    for (int h = 1; h <= 22; ++h) {
      double amp = levels[v] / h / (1.0 + (h / 5.0) * (h / 5.0));
      int64_t step = static_cast<int64_t>(h) * (base + detunes[v]);
      int64_t offset = static_cast<int64_t>((noise.next() + 1.0) * 0.5 * length);
      for (int n = 0; n < length; ++n)
        signal[n] += amp * sine[static_cast<size_t>((step * n + offset) % length)];
    }
  }
  XmInstrument ins;
  ins.name = name;
  ins.sample.name = name;
  ins.sample.frames = to_pcm(signal, 0.9);
  ins.sample.loop_start = 0;
  ins.sample.loop_length = length;
  ins.sample.panning = panning;
  tune_cycle(ins.sample);
  ins.volume_envelope = {{{0, 0}, {14, 56}, {30, 64}, {90, 54}}, 3};
  ins.fadeout = 0x100;
  return ins;
}

const std::map<std::string, std::function<XmInstrument()>>& recipes() {
  static const std::map<std::string, std::function<XmInstrument()>> table = {
      {"kick", kick},
      {"snare", snare},
      {"tom", tom},
      {"hat_closed", [] { return cymbal("hat_closed", 0.2, 0.045, 0.8, 0x1234567u); }},
      {"hat_open", [] { return cymbal("hat_open", 0.5, 0.13, 0.8, 0x7654321u); }},
      {"crash", crash},
      {"riser", riser},
      {"bass", bass},
      {"pluck", pluck},
      {"bell", bell},
      {"flute", flute},
      {"lead", lead},
      {"pad_left", [] { return pad("pad_left", 0x11111u, 72); }},
      {"pad_right", [] { return pad("pad_right", 0x22222u, 184); }},
  };
  return table;
}

}  // namespace

XmInstrument make_instrument(const std::string& recipe) {
  auto it = recipes().find(recipe);
  if (it == recipes().end()) throw std::runtime_error("no instrument recipe named '" + recipe + "'");
  return it->second();
}

std::vector<std::string> instrument_recipes() {
  std::vector<std::string> names;
  for (const auto& [name, make] : recipes()) names.push_back(name);
  return names;
}

}  // namespace xmc
