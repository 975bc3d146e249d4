// The warp's single-precision constants, by bit pattern where the value is not
// exact in decimal.
#pragma once

#include <bit>

namespace warp {

inline constexpr float kTickToAngle = std::bit_cast<float>(0x3DA0D97Cu);  // pi / 40
inline constexpr float kPi = std::bit_cast<float>(0x40490FDBu);
inline constexpr float kFifth = std::bit_cast<float>(0x3E4CCCCDu);      // 0.2
inline constexpr float kThird = std::bit_cast<float>(0x3EAAAAABu);      // 1/3
inline constexpr float kOnePointThree = std::bit_cast<float>(0x3FA66666u);  // 1.3
inline constexpr float kOnePointSeven = std::bit_cast<float>(0x3FD9999Au);  // 1.7
inline constexpr float kTenNineteenths = std::bit_cast<float>(0x3F06BCA2u);  // 10/19
inline constexpr float kInv199 = std::bit_cast<float>(0x3BA4A9CFu);     // 1/199
inline constexpr float kInv319 = std::bit_cast<float>(0x3B4D7127u);     // 1/319

inline constexpr long double kFixedOne = 1048576.0L;  // 2^20: 12.20 fixed point

}  // namespace warp
