// The soft dot the blob curve is drawn with: a disc of radius about 6 with
// two brighter rings inside.
#pragma once

#include <cstdint>

inline constexpr int kSpriteSize = 13;

struct BlobSprite {
  uint8_t value[kSpriteSize][kSpriteSize];
};

// With r the squared distance from the middle (6, 6): 8 for r <= 1, 6 for
// r <= 10, 4 for r <= 37, else 0.
constexpr BlobSprite make_blob_sprite() {
  BlobSprite s{};
  for (int row = 0; row < kSpriteSize; ++row) {
    for (int col = 0; col < kSpriteSize; ++col) {
      const int dx = col - 6, dy = row - 6, r = dx * dx + dy * dy;
      s.value[row][col] = r <= 1 ? 8 : r <= 10 ? 6 : r <= 37 ? 4 : 0;
    }
  }
  return s;
}

inline constexpr BlobSprite blob_sprite = make_blob_sprite();
