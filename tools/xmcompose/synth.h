// Building blocks for the module's instruments. Everything is computed in
// double precision from fixed recipes and a fixed-seed noise generator, so a
// run always yields the same samples.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace xmc {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kOneShotRate = 44100.0;  // drums are recorded at this rate
inline constexpr int kCycleFrames = 256;          // one period of a pitched loop

// Deterministic white noise in -1..1 (xorshift32).
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed ? seed : 1) {}
  double next();

 private:
  uint32_t state_;
};

// One-pole filters; the coefficient is derived from a cutoff in Hz at 44.1 kHz.
class OnePole {
 public:
  explicit OnePole(double cutoff_hz);
  double lowpass(double x);
  double highpass(double x) { return x - lowpass(x); }

 private:
  double a_, y_ = 0.0;
};

// Metallic tone: six detuned square waves, as cymbals and hats use.
double metal(double t);

// Scales to a peak of `peak` (0..1 of full scale) and rounds to 16 bits.
std::vector<int16_t> to_pcm(const std::vector<double>& signal, double peak);

// Fills n frames of a one-shot from f(t seconds).
std::vector<double> render_one_shot(double seconds, const std::function<double(double)>& f);

// Harmonic amplitudes as a function of time in cycles: the waveform
// sum_h amp(h, c) * sin(2 pi h x + phase) is built cycle by cycle, so
// harmonics that fade smoothly give a continuous signal.
using HarmonicShape = std::function<double(int h, double cycle)>;
std::vector<double> render_cycles(int cycles, int harmonics, const HarmonicShape& amp,
                                  const std::vector<double>& phases);

}  // namespace xmc
