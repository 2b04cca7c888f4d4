/// \file
/// Multi-byte values of the emulated PC and of its files: little-endian, at any alignment,
/// whatever the byte order of the machine the program runs on. Everything that reads or
/// writes a 16- or 32-bit value in video memory, in an interrupt buffer, in a sprite record
/// or in a file goes through these, never through a host integer copied in or out.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace platform {

/// The integer whose bytes in host memory are those of `value` lowest first: `value` itself
/// on a little-endian host, byte-swapped on a big-endian one. Converting twice gives
/// `value` back. Block routines that move or compare whole words of stored pixels convert
/// their constants (a fill pattern, a transparent key) once with this and then move words
/// as they are.
template <typename T>
constexpr T LittleEndianWord(T value) {
  static_assert(std::is_integral_v<T> && std::is_unsigned_v<T>);
  if constexpr (std::endian::native == std::endian::little || sizeof(T) == 1) {
    return value;
  } else if constexpr (sizeof(T) == 2) {
    return static_cast<T>(__builtin_bswap16(value));
  } else if constexpr (sizeof(T) == 4) {
    return static_cast<T>(__builtin_bswap32(value));
  } else {
    static_assert(sizeof(T) == 8);
    return static_cast<T>(__builtin_bswap64(value));
  }
}

/// The 16-bit value whose bytes lie at `p`, lowest first; `p` must reach 2 bytes.
inline uint16_t Load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return LittleEndianWord(v);
}
/// The 32-bit value whose bytes lie at `p`, lowest first; `p` must reach 4 bytes.
inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return LittleEndianWord(v);
}
/// Stores `value` at `p`, lowest byte first; `p` must reach 2 bytes.
inline void Store16(uint8_t* p, uint16_t value) {
  const uint16_t v = LittleEndianWord(value);
  std::memcpy(p, &v, 2);
}
/// Stores `value` at `p`, lowest byte first; `p` must reach 4 bytes.
inline void Store32(uint8_t* p, uint32_t value) {
  const uint32_t v = LittleEndianWord(value);
  std::memcpy(p, &v, 4);
}

}  // namespace platform
