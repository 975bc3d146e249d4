// The polygon scenes' palettes: two 128-colour ramps per scene, faded in 32
// ready-made steps so a frame's fade is one upload and no arithmetic.
#pragma once

#include <cstdint>

inline constexpr int kFadeLevels = 32;
inline constexpr int kPaletteBytes = 768;

struct Rgb6 {
  uint8_t r;
  uint8_t g;
  uint8_t b;
};

// 256 colours, three 6-bit components each.
struct ScenePalette {
  uint8_t bytes[kPaletteBytes];
};

// Level 0 is the scene's palette; level L has every component scaled by
// (31 - L) / 31 and rounded; level 31 is black.
struct FadePaletteSet {
  ScenePalette levels[kFadeLevels];
};

// Writes a 128-colour ramp into `out` (384 bytes): (2, 2, 2) at position 0, the
// key colour at 53, white at 63 and 64, the key again at 75 and (2, 2, 2) at
// 127, straight lines between them with a single-precision step.
void palette_ramp(Rgb6 key, uint8_t* out);
// A scene palette from its two ramps' key colours: colours 0..127 and 128..255.
ScenePalette two_ramp_palette(Rgb6 low_key, Rgb6 high_key);
void fade_palettes(const ScenePalette& level0, FadePaletteSet& out);
// Uploads one level (clamped to 0..31) to the DAC after waiting for retrace.
void upload_fade_palette(const FadePaletteSet& palettes, int32_t level);
