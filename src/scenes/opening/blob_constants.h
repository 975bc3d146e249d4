// The blob curve's constants, each the 32-bit float nearest to its expression,
// given by bit pattern so no compiler's decimal parsing can shift them.
#pragma once

#include <bit>
#include <cstdint>

namespace blob {

inline constexpr float kTimeScale = std::bit_cast<float>(0x3B24B5BEu);    // 2 pi / 2500
inline constexpr float kInvTwoPi = std::bit_cast<float>(0x3E22F983u);     // 1 / (2 pi)
inline constexpr float kParameterStep = std::bit_cast<float>(0x3D4142D3u);  // 12 pi / 799
inline constexpr float kRotationRate = std::bit_cast<float>(0x3BCDE32Eu);  // 2 pi / 1000
inline constexpr float kTwo = 2.0f;
inline constexpr float kAmplitudeX = 60.0f;
inline constexpr float kAmplitudeY = 40.0f;

// The curve's centre lands at sprite corner (100, 90), so on screen at (106, 96).
inline constexpr int32_t kOffsetX = 100;
inline constexpr int32_t kOffsetY = 90;
// Largest sprite corner that keeps all 13 x 13 bytes inside the frame.
inline constexpr int32_t kMaxCornerX = 307;
inline constexpr int32_t kMaxCornerY = 187;
inline constexpr uint8_t kSaturation = 63;

}  // namespace blob
