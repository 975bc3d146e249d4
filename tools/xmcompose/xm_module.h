// In-memory form of a FastTracker 2 module (version 0104h) as this tool writes
// it: one 16-bit sample per instrument, unpacked pattern cells.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace xmc {

struct XmCell {
  uint8_t note = 0;        // 0 none, 1..96 C-0..B-7, 97 key off
  uint8_t instrument = 0;  // 0 none, 1..128
  uint8_t volume = 0;      // volume column byte (0x10 + v sets volume v)
  uint8_t effect = 0;
  uint8_t param = 0;
  bool has_effect() const { return effect != 0 || param != 0; }
  bool operator==(const XmCell&) const = default;
};

struct XmPattern {
  int rows = 0;
  std::vector<XmCell> cells;  // rows x channels, row-major
  bool operator==(const XmPattern&) const = default;
};

struct XmEnvelope {
  std::vector<std::pair<uint16_t, uint16_t>> points;  // (tick, value 0..64)
  int sustain = -1;                                    // point index or -1
};

struct XmSample {
  std::string name;
  std::vector<int16_t> frames;
  uint32_t loop_start = 0;   // frames
  uint32_t loop_length = 0;  // frames, 0 = one-shot
  uint8_t volume = 64;
  int8_t finetune = 0;
  uint8_t panning = 128;
  int8_t relative_note = 0;
};

struct XmInstrument {
  std::string name;
  XmSample sample;
  XmEnvelope volume_envelope;
  uint16_t fadeout = 0;
  uint8_t vibrato_type = 0, vibrato_sweep = 0, vibrato_depth = 0, vibrato_rate = 0;
};

struct XmModule {
  std::string name;
  int channels = 0;
  int default_speed = 6;
  int default_bpm = 125;
  std::vector<uint8_t> orders;
  std::vector<XmPattern> patterns;
  std::vector<XmInstrument> instruments;
};

// Serialises the module; throws std::runtime_error on values the format
// cannot hold.
std::vector<uint8_t> write_xm(const XmModule& module);

}  // namespace xmc
