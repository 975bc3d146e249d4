// The blob curve's 64-colour palette: black through blue to white.
#pragma once

#include <cstdint>

inline constexpr int kBlobColours = 64;

// Entry i: red 63 (i/63)^7, green 63 (i/63)^3, blue 63 (i/63)^1.3, each
// rounded down; r g b per entry, DAC units 0..63.
struct BlobPalette {
  uint8_t rgb[kBlobColours][3];
};
extern const BlobPalette blob_palette;

// Writes blob_palette to DAC colours 0..63. No retrace wait.
void upload_blob_palette();
