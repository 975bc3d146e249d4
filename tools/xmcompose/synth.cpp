/*
 * Produces sample data as doubles: noise, a filter and a metallic tone give values one at a time,
 * while the render functions fill whole signals from a function of time or from summed sines.
 * Levels are free until to_pcm scales a finished signal to 16 bits, so that step comes last. Noise
 * and filter objects carry state from call to call, so the order of calls shapes the result.
 */
#include "synth.h"

#include <algorithm>
#include <cmath>

namespace xmc {

// A zero state would stay zero, hence the constructor's swap to 1. Other states never reach zero,
// so results lie strictly between -1 and 1.
double Noise::next() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return static_cast<double>(state_) / 2147483648.0 - 1.0;
}

OnePole::OnePole(double cutoff_hz) : a_(1.0 - std::exp(-2.0 * kPi * cutoff_hz / kOneShotRate)) {}

// Each call advances y_, and highpass calls this too, so use one object per signal and call it
// once per sample.
double OnePole::lowpass(double x) {
  y_ += a_ * (x - y_);
  return y_;
}

double metal(double t) {
  // Inharmonic ratios in the manner of analogue cymbal circuits.
  static constexpr double kFreqs[] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
  double sum = 0.0;
  for (double f : kFreqs) sum += std::fmod(t * f * 2.0, 1.0) < 0.5 ? 1.0 : -1.0;
  return sum / 6.0;
}

std::vector<int16_t> to_pcm(const std::vector<double>& signal, double peak) {
  double top = 0.0;
  for (double v : signal) top = std::max(top, std::fabs(v));
  // A silent signal gets gain 0 instead of a division by zero. With peak 1 and top 2, gain is
  // 16383.5 and -2 becomes -32767.
  double gain = top > 0.0 ? peak * 32767.0 / top : 0.0;
  std::vector<int16_t> out(signal.size());
  for (size_t i = 0; i < signal.size(); ++i)
    out[i] = static_cast<int16_t>(std::lrint(signal[i] * gain));
  return out;
}

std::vector<double> render_one_shot(double seconds, const std::function<double(double)>& f) {
  size_t n = static_cast<size_t>(std::lrint(seconds * kOneShotRate));
  std::vector<double> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = f(static_cast<double>(i) / kOneShotRate);
  return out;
}

std::vector<double> render_cycles(int cycles, int harmonics, const HarmonicShape& amp,
                                  const std::vector<double>& phases) {
  std::vector<double> out(static_cast<size_t>(cycles) * kCycleFrames, 0.0);
  std::vector<double> table(kCycleFrames);
  for (int n = 0; n < kCycleFrames; ++n) table[n] = std::sin(2.0 * kPi * n / kCycleFrames);
  for (int h = 1; h <= harmonics; ++h) {
    // Amplitudes change once per cycle and are interpolated within it.
    for (int c = 0; c < cycles; ++c) {
      // The end amplitude of one cycle is the start of the next, so amp is also asked for cycle
      // number `cycles`.
      double a0 = amp(h, c), a1 = amp(h, c + 1);
      if (a0 == 0.0 && a1 == 0.0) continue;
      // A phase of pi/2 shifts by 64 table entries. Harmonics count from 1, so phases needs
      // harmonics + 1 entries.
      int offset = static_cast<int>(std::lrint(phases[h] * kCycleFrames / (2.0 * kPi)));
      for (int n = 0; n < kCycleFrames; ++n) {
        double a = a0 + (a1 - a0) * n / kCycleFrames;
        // The second modulo keeps the index valid for negative phases: -64 becomes 192.
        int index = ((h * n + offset) % kCycleFrames + kCycleFrames) % kCycleFrames;
        out[static_cast<size_t>(c) * kCycleFrames + n] += a * table[index];
      }
    }
  }
  return out;
}

}  // namespace xmc
