// Fills in what the C++ library of the browser toolchain (Debian's
// emscripten 3.1) lacks of C++20 and the show's code uses. Included ahead of
// every source of the browser build.
#pragma once

#ifdef __cplusplus
// Standard headers that the native library pulls in by way of others.
#include <algorithm>
#include <bit>
#include <version>

#if !defined(__cpp_lib_bit_cast)
#include <type_traits>
namespace std {
template <class To, class From>
  requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>)
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
#endif
