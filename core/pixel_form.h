// Colour values and the pixel forms stored in video memory, sprite records and row
// buffers. Pure functions, shared by the core's routines; no state.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace core::pixel {

// Every multi-byte pixel is read and written in the byte order of the emulated PC.
static_assert(std::endian::native == std::endian::little,
              "pixels are stored little-endian, as on the PC");

// The 15-bit word of a colour value. Bits 10-15 take the low 6 bits of the value's upper
// half, so out-of-range red leaks into the top bit; the transparent key keeps all bits.
constexpr uint32_t Pack15(uint32_t value) {
  const uint32_t b = value & 0xFF, g = (value >> 8) & 0xFF, h = value >> 16;
  return (b % 32) + (g % 32) * 32 + (h % 2048) * 1024;
}
constexpr uint32_t Pack16(uint32_t value) {
  const uint32_t b = value & 0xFF, g = (value >> 8) & 0xFF, h = value >> 16;
  return (b % 32) + (g % 64) * 32 + (h % 1024) * 2048;
}
constexpr uint32_t Unpack15(uint16_t w) {
  return (uint32_t(w >> 10) << 16) + (uint32_t((w >> 5) & 31) << 8) + (w & 31u);
}
constexpr uint32_t Unpack16(uint16_t w) {
  return (uint32_t(w >> 11) << 16) + (uint32_t((w >> 5) & 63) << 8) + (w & 31u);
}

// The pixel form of a colour with all 32 bits kept: packed in 15- and 16-bit modes, the
// value itself otherwise. Used for fills, lines, the transparent key and text colours.
constexpr uint32_t Convert(uint32_t value, int16_t bits_per_pixel) {
  switch (bits_per_pixel) {
    case 15:
      return Pack15(value);
    case 16:
      return Pack16(value);
    default:
      return value;
  }
}

// The 32-bit fill pattern of a converted pixel: the byte four times, the word twice, or
// the value.
constexpr uint32_t Pattern(uint32_t pixel, int16_t bytes_per_pixel) {
  switch (bytes_per_pixel) {
    case 1:
      return (pixel & 0xFF) * 0x01010101u;
    case 2:
      return (pixel & 0xFFFF) * 0x00010001u;
    default:
      return pixel;
  }
}

// Loads and stores of one pixel at any alignment.
inline uint32_t Load(const uint8_t* p, int bytes) {
  switch (bytes) {
    case 1:
      return *p;
    case 2: {
      uint16_t w;
      std::memcpy(&w, p, 2);
      return w;
    }
    default: {
      uint32_t d;
      std::memcpy(&d, p, 4);
      return d;
    }
  }
}
inline void Store(uint8_t* p, uint32_t pixel, int bytes) {
  switch (bytes) {
    case 1:
      *p = static_cast<uint8_t>(pixel);
      break;
    case 2: {
      const uint16_t w = static_cast<uint16_t>(pixel);
      std::memcpy(p, &w, 2);
      break;
    }
    default:
      std::memcpy(p, &pixel, 4);
      break;
  }
}

// Fills n bytes with the repeating 4-byte pattern, its lowest byte first. Short runs (a
// brick's width) are stored inline eight bytes at a time; long ones go to memset when
// the pattern is one byte repeated.
inline void FillBytes(uint8_t* p, uint32_t n, uint32_t pattern) {
  if (n >= 64 && (pattern & 0xFF) * 0x01010101u == pattern) {
    std::memset(p, static_cast<int>(pattern & 0xFF), n);
    return;
  }
  const uint64_t wide = pattern | (uint64_t(pattern) << 32);
  uint32_t i = 0;
  for (; i + 8 <= n; i += 8) std::memcpy(p + i, &wide, 8);
  if (i + 4 <= n) {
    std::memcpy(p + i, &pattern, 4);
    i += 4;
  }
  for (; i < n; ++i) p[i] = static_cast<uint8_t>(pattern >> (8 * (i & 3)));
}

// Copies count pixels of type T from src to dst, leaving dst where the source pixel equals
// the key. Sixteen bytes are compared at a time and blended without branches (the
// transparent pixels of a sprite follow no pattern a branch predictor could learn); the
// bytes left over are done eight at a time with the same blend in a 64-bit word, then one
// pixel at a time.
template <typename T>
inline void KeyedCopy(uint8_t* dst, const uint8_t* src, uint32_t count, T key) {
  typedef T Vector __attribute__((vector_size(16)));
  constexpr uint32_t kLanes = 16 / sizeof(T);
  const Vector keys = Vector{} + key;
  uint32_t i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    Vector s, d;
    std::memcpy(&s, src + i * sizeof(T), 16);
    std::memcpy(&d, dst + i * sizeof(T), 16);
    const Vector keep = reinterpret_cast<Vector>(s == keys);  // all ones where transparent
    const Vector r = (s & ~keep) | (d & keep);
    std::memcpy(dst + i * sizeof(T), &r, 16);
  }
  constexpr unsigned kBits = sizeof(T) * 8;
  constexpr uint64_t kLaneOnes = kBits == 64 ? ~0ull : (1ull << kBits) - 1;
  constexpr uint64_t kRepeat = ~0ull / kLaneOnes;        // 1 in each lane
  constexpr uint64_t kLow = kRepeat * (kLaneOnes >> 1);  // all but each lane's top bit
  constexpr uint64_t kHigh = ~kLow;                      // each lane's top bit
  constexpr uint32_t kPerWord = 8 / sizeof(T);
  if (i + kPerWord <= count) {
    const uint64_t wide_keys = kRepeat * key;
    uint64_t s, d;
    std::memcpy(&s, src + i * sizeof(T), 8);
    std::memcpy(&d, dst + i * sizeof(T), 8);
    const uint64_t x = s ^ wide_keys;
    // A lane is zero exactly when neither its low bits nor its top bit are set.
    const uint64_t equal = ~(((x & kLow) + kLow) | x) & kHigh;
    const uint64_t mask = (equal >> (kBits - 1)) * kLaneOnes;
    d = (s & ~mask) | (d & mask);
    std::memcpy(dst + i * sizeof(T), &d, 8);
    i += kPerWord;
  }
  for (; i < count; ++i) {
    T s;
    std::memcpy(&s, src + i * sizeof(T), sizeof(T));
    if (s != key) std::memcpy(dst + i * sizeof(T), &s, sizeof(T));
  }
}

}  // namespace core::pixel
