/// \file
/// Colour values and the pixel forms stored in video memory, sprite records and row
/// buffers. Pure functions, shared by the core's routines; no state.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/bytes.h"

namespace core::pixel {

// Every multi-byte pixel is stored little-endian, as on the PC, whatever the host's own
// byte order: single pixels through platform::Load16/Store16 and their 32-bit kin, runs of
// words with their pattern or key converted once by platform::LittleEndianWord.

/// The 15-bit word of a colour value. Bits 10-15 take the low 6 bits of the value's upper
/// half, so out-of-range red leaks into the top bit; the transparent key keeps all bits.
/// The stored pixel is the low 16 bits of the result. Any value is taken: components out
/// of range give whatever their bits give.
constexpr uint32_t Pack15(uint32_t value) {
  const uint32_t b = value & 0xFF, g = (value >> 8) & 0xFF, h = value >> 16;
  return (b % 32) + (g % 32) * 32 + (h % 2048) * 1024;
}
/// The 16-bit (5-6-5) word of a colour value: blue bits 0-4, green 5-10, red 11-15 of the
/// low 16 bits; the bits above are what red beyond 5 bits leaves there (the transparent key
/// keeps them).
constexpr uint32_t Pack16(uint32_t value) {
  const uint32_t b = value & 0xFF, g = (value >> 8) & 0xFF, h = value >> 16;
  return (b % 32) + (g % 64) * 32 + (h % 1024) * 2048;
}
/// The colour values of stored 15- and 16-bit pixels, the inverses of Pack15 and Pack16 for
/// components in range: red in bits 16 and up, green from bit 8, blue from bit 0. Bit 15
/// of a 15-bit pixel comes back as red bit 5.
constexpr uint32_t Unpack15(uint16_t w) {
  return (uint32_t(w >> 10) << 16) + (uint32_t((w >> 5) & 31) << 8) + (w & 31u);
}
/// The same for a 16-bit pixel, whose green has six bits.
constexpr uint32_t Unpack16(uint16_t w) {
  return (uint32_t(w >> 11) << 16) + (uint32_t((w >> 5) & 63) << 8) + (w & 31u);
}

/// The pixel form of a colour with all 32 bits kept: packed in 15- and 16-bit modes, the
/// value itself otherwise. Used for fills, lines, the transparent key and text colours.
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

/// The 32-bit fill pattern of a converted pixel: the byte four times, the word twice, or
/// the value.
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

/// Loads and stores of one pixel at any alignment: `bytes` is 1, 2 or 4 (any other value
/// is taken as 4), little-endian; `p` must reach that many bytes. Store keeps the low
/// `bytes` bytes of the pixel.
inline uint32_t Load(const uint8_t* p, int bytes) {
  switch (bytes) {
    case 1:
      return *p;
    case 2:
      return platform::Load16(p);
    default:
      return platform::Load32(p);
  }
}
/// Stores the low `bytes` bytes (1, 2, 3 or 4) of a pixel at `p`, the inverse of Load.
inline void Store(uint8_t* p, uint32_t pixel, int bytes) {
  switch (bytes) {
    case 1:
      *p = static_cast<uint8_t>(pixel);
      break;
    case 2:
      platform::Store16(p, static_cast<uint16_t>(pixel));
      break;
    default:
      platform::Store32(p, pixel);
      break;
  }
}

/// Runs from this length on are filled with string stores where the processor has them:
/// below it, starting one costs more than the loop.
constexpr uint32_t kStringStoreBytes = 2048;

/// Fills n bytes with the repeating 4-byte pattern, its lowest byte first. Long runs of a
/// one-byte pattern go to memset; shorter ones (a brick's width, a box's row) are stored
/// sixteen bytes at a time, the last store placed flush with the end of the run so that it
/// overlaps the one before instead of leaving a tail of single bytes. `p` must reach n
/// bytes; n = 0 stores nothing.
///
/// Long runs of a wider pattern (a 32-bit colour whose four bytes differ, a 16-bit one
/// whose two bytes differ) go to the processor's string store where it has one, which
/// fills as fast as memset does; elsewhere to the sixteen-byte loop.
inline void FillBytes(uint8_t* p, uint32_t n, uint32_t pattern) {
  if (n >= 64 && (pattern & 0xFF) * 0x01010101u == pattern) {
    std::memset(p, static_cast<int>(pattern & 0xFF), n);
    return;
  }
#if defined(__x86_64__) && defined(__GNUC__)
  if (n >= kStringStoreBytes) {
    uint64_t words = n / 8;
    const uint64_t wide = pattern | (uint64_t{pattern} << 32);
    uint8_t* at = p;
    asm volatile("rep stosq" : "+D"(at), "+c"(words) : "a"(wide) : "memory");
    // The last bytes continue the pattern where the words stopped.
    const uint32_t done = n & ~7u;
    for (uint32_t i = done; i < n; ++i) p[i] = static_cast<uint8_t>(pattern >> (8 * (i & 3)));
    return;
  }
#endif
  // The pattern as it continues at byte offset `at` of the run, as a word that lies in
  // memory lowest byte first.
  const auto at = [pattern](uint32_t offset) {
    return platform::LittleEndianWord(std::rotr(pattern, static_cast<int>(8 * (offset & 3))));
  };
  const uint32_t word = platform::LittleEndianWord(pattern);
  if (n >= 16) {
    typedef uint32_t Vector __attribute__((vector_size(16)));
    const Vector wide = Vector{} + word;
    uint32_t i = 0;
    for (; i + 16 <= n; i += 16) std::memcpy(p + i, &wide, 16);
    if (i < n) {
      const Vector last = Vector{} + at(n - 16);
      std::memcpy(p + n - 16, &last, 16);
    }
  } else if (n >= 8) {
    // Both halves of each word are the same, so their order in memory does not matter.
    const uint64_t first = word | (uint64_t(word) << 32);
    const uint64_t last = at(n - 8) | (uint64_t(at(n - 8)) << 32);
    std::memcpy(p, &first, 8);
    std::memcpy(p + n - 8, &last, 8);
  } else if (n >= 4) {
    const uint32_t last = at(n - 4);
    std::memcpy(p, &word, 4);
    std::memcpy(p + n - 4, &last, 4);
  } else {
    for (uint32_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(pattern >> (8 * i));
  }
}

/// Copies count pixels of type T from src to dst, leaving dst where the source pixel equals
/// the key. Sixteen bytes are compared at a time and blended without branches (the
/// transparent pixels of a sprite follow no pattern a branch predictor could learn). A run
/// that is not a multiple of sixteen bytes ends with one more blend placed flush with its
/// end: blending a pixel twice gives the same result, so the overlap is harmless. Runs
/// shorter than sixteen bytes do the same with 64-bit words. `dst` and `src` must reach
/// count pixels each and must not overlap; count = 0 copies nothing.
///
/// Sixteen bytes of keyed copy: the source where it differs from the key, else the
/// destination as it was.
template <typename T>
struct KeyedBlend16 {
  typedef T Vector __attribute__((vector_size(16)));  ///< sixteen bytes of pixels
  /// The key in every lane: the pixel's value, as it lies in memory, which the blocks compare.
  explicit KeyedBlend16(T key) : keys(Vector{} + platform::LittleEndianWord(key)) {}
  /// Blends the sixteen bytes at `s_at` into those at `d_at`.
  void operator()(uint8_t* d_at, const uint8_t* s_at) const {
    const Vector r = Blended(d_at, s_at);
    std::memcpy(d_at, &r, 16);
  }
  /// Two blocks that may overlap (a row of 16 to 32 bytes: its start and its end). Both
  /// are read before either is written: a read of bytes just written by a store it only
  /// partly overlaps would wait for that store to reach the cache.
  void Pair(uint8_t* d_at, const uint8_t* s_at, uint32_t second) const {
    const Vector first_block = Blended(d_at, s_at);
    const Vector second_block = Blended(d_at + second, s_at + second);
    std::memcpy(d_at, &first_block, 16);
    std::memcpy(d_at + second, &second_block, 16);
  }
  /// The blend of sixteen bytes, not yet stored.
  Vector Blended(const uint8_t* d_at, const uint8_t* s_at) const {
    Vector s, d;
    std::memcpy(&s, s_at, 16);
    std::memcpy(&d, d_at, 16);
    const Vector keep = reinterpret_cast<Vector>(s == keys);  // all ones where transparent
    return (s & ~keep) | (d & keep);
  }
  Vector keys;  ///< the key in every lane
};

/// A keyed row of fewer than sixteen bytes (the side bar's nine pixels, a narrow paddle),
/// blended as one sixteen-byte block whose lanes past the row keep the destination: the
/// bytes beyond the row are read and written back unchanged. Both blocks must therefore
/// reach sixteen bytes: the record from the row on, and video memory from the pixel on.
template <typename T>
struct KeyedBlendShort {
  typedef T Vector __attribute__((vector_size(16)));  ///< sixteen bytes of pixels
  /// Rows of `bytes` bytes (1 to 15, a whole number of pixels) with this key.
  KeyedBlendShort(T key, uint32_t bytes) : keys(Vector{} + platform::LittleEndianWord(key)) {
    T lanes[16 / sizeof(T)];
    for (uint32_t i = 0; i < 16 / sizeof(T); ++i) lanes[i] = i * sizeof(T) < bytes ? T{0} : T(~T{0});
    std::memcpy(&beyond, lanes, 16);
  }
  /// Blends the row at `s_at` into the sixteen bytes at `d_at`.
  void operator()(uint8_t* d_at, const uint8_t* s_at) const {
    Vector s, d;
    std::memcpy(&s, s_at, 16);
    std::memcpy(&d, d_at, 16);
    const Vector keep = reinterpret_cast<Vector>(s == keys) | beyond;
    const Vector r = (s & ~keep) | (d & keep);
    std::memcpy(d_at, &r, 16);
  }
  Vector keys;    ///< the key in every lane
  Vector beyond;  ///< all ones in the lanes past the row
};

/// Copies a row of n bytes. Rows up to 32 bytes long (a brick, the ball) are moved with two
/// overlapping moves of the largest size that fits, which costs less than calling memcpy.
inline void CopyRow(uint8_t* dst, const uint8_t* src, uint32_t n) {
  const auto pair = [dst, src, n](auto block) {
    decltype(block) first, last;
    std::memcpy(&first, src, sizeof block);
    std::memcpy(&last, src + n - sizeof block, sizeof block);
    std::memcpy(dst, &first, sizeof block);
    std::memcpy(dst + n - sizeof block, &last, sizeof block);
  };
  typedef uint8_t Block16 __attribute__((vector_size(16)));
  if (n > 32) {
    std::memcpy(dst, src, n);
  } else if (n >= 16) {
    pair(Block16{});
  } else if (n >= 8) {
    pair(uint64_t{});
  } else if (n >= 4) {
    pair(uint32_t{});
  } else if (n >= 2) {
    pair(uint16_t{});
  } else if (n == 1) {
    *dst = *src;
  }
}

/// Copies `count` pixels of type T from `src` to `dst`, leaving those equal to `key` undrawn
/// (see above).
template <typename T>
inline void KeyedCopy(uint8_t* dst, const uint8_t* src, uint32_t count, T key) {
  const uint32_t bytes = count * uint32_t{sizeof(T)};
  if (bytes >= 16) {
    const KeyedBlend16<T> blend(key);
    if (bytes <= 32) {
      blend.Pair(dst, src, bytes - 16);
      return;
    }
    uint32_t i = 0;
    for (; i + 32 <= bytes; i += 16) blend(dst + i, src + i);
    // The last 16 to 31 bytes: the final two blocks, read before they are written.
    blend.Pair(dst + i, src + i, bytes - i - 16);
    return;
  }
  constexpr unsigned kBits = sizeof(T) * 8;
  constexpr uint64_t kLaneOnes = kBits == 64 ? ~0ull : (1ull << kBits) - 1;
  constexpr uint64_t kRepeat = ~0ull / kLaneOnes;        // 1 in each lane
  constexpr uint64_t kLow = kRepeat * (kLaneOnes >> 1);  // all but each lane's top bit
  constexpr uint64_t kHigh = ~kLow;                      // each lane's top bit
  // The pixels are compared as they lie in memory, so the key is brought into that form.
  const T word = platform::LittleEndianWord(key);
  if (bytes >= 8) {
    const uint64_t wide_keys = kRepeat * word;
    // The blended word for eight bytes; the caller stores it.
    const auto blend = [wide_keys](const uint8_t* d_at, const uint8_t* s_at) {
      uint64_t s, d;
      std::memcpy(&s, s_at, 8);
      std::memcpy(&d, d_at, 8);
      const uint64_t x = s ^ wide_keys;
      // A lane is zero exactly when neither its low bits nor its top bit are set.
      const uint64_t equal = ~(((x & kLow) + kLow) | x) & kHigh;
      const uint64_t mask = (equal >> (kBits - 1)) * kLaneOnes;
      return (s & ~mask) | (d & mask);
    };
    if (bytes == 8) {
      const uint64_t only = blend(dst, src);
      std::memcpy(dst, &only, 8);
      return;
    }
    // Both words are read before either is written, as for the sixteen-byte blocks.
    const uint64_t first = blend(dst, src);
    const uint64_t last = blend(dst + bytes - 8, src + bytes - 8);
    std::memcpy(dst, &first, 8);
    std::memcpy(dst + bytes - 8, &last, 8);
    return;
  }
  for (uint32_t i = 0; i < count; ++i) {
    T s;
    std::memcpy(&s, src + i * sizeof(T), sizeof(T));
    if (s != word) std::memcpy(dst + i * sizeof(T), &s, sizeof(T));
  }
}

}  // namespace core::pixel
