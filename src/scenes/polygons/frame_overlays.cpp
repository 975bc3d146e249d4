/*
 * Draws straight into back_buffer: lines that brighten what they cross, then a framed miniature of
 * the picture. The grid has to run first for the miniature to show it, and inset_pixels keeps the
 * sample afterwards.
 */
#include "scenes/polygons/frame_overlays.h"

#include <cstring>

#include "frame/shared.h"

uint8_t inset_pixels[kInsetColumns * kInsetRows];

namespace {
constexpr int kGridRight = 100;  // last grid column
constexpr int kGridSpacing = 10;
constexpr int kInsetLeft = 229;  // frame column
constexpr int kInsetRight = 310;
constexpr int kInsetTop = 139;  // frame row
constexpr int kInsetBottom = 190;
constexpr int kInsetStep = 4;
}  // namespace

void grid_overlay() {
  for (int x = kGridRight; x >= 0; x -= kGridSpacing) {
    for (int y = 0; y < kScreenHeight; ++y) back_buffer[y * kScreenWidth + x] += kGridLift;
  }
  for (int y = kScreenHeight - kGridSpacing; y >= 0; y -= kGridSpacing) {
    uint8_t* row = back_buffer + y * kScreenWidth;
    // Stops short of column 100, so where a row line meets that column the pixel gains 6, not 12.
    for (int x = 0; x < kGridRight; ++x) row[x] += kGridLift;
  }
}

void inset_view() {
  // The sample is complete before any drawing, because the inset covers pixels it reads: sample
  // row 35 comes from frame row 140.
  for (int r = 0; r < kInsetRows; ++r) {
    const uint8_t* source = back_buffer + r * kInsetStep * kScreenWidth;
    for (int c = 0; c < kInsetColumns; ++c) inset_pixels[r * kInsetColumns + c] = source[c * kInsetStep];
  }
  const int frame_width = kInsetRight - kInsetLeft + 1;
  std::memset(back_buffer + kInsetTop * kScreenWidth + kInsetLeft, kInsetFrameColour, frame_width);
  std::memset(back_buffer + kInsetBottom * kScreenWidth + kInsetLeft, kInsetFrameColour, frame_width);
  for (int y = kInsetTop + 1; y < kInsetBottom; ++y) {
    uint8_t* row = back_buffer + y * kScreenWidth;
    row[kInsetLeft] = kInsetFrameColour;
    // Frame row 140 takes sample row 0, and row 189 takes row 49.
    std::memcpy(row + kInsetLeft + 1, inset_pixels + (y - kInsetTop - 1) * kInsetColumns, kInsetColumns);
    row[kInsetRight] = kInsetFrameColour;
  }
}
