/// \file
/// A picture of the emulated display as an uncompressed BMP file: the DAC's 6-bit colour
/// components widened to bytes, a row of stored pixels converted to 24 bits, and the
/// file's header. The library's screenshot writer and the hosts' dumps and screenshots
/// both write their pictures through these, so the two give the same file.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/bytes.h"

namespace platform {

/// The size of a BMP file's header (file header and information header), in bytes.
constexpr uint32_t kBmpHeaderBytes = 54;
/// The size of an 8-bit BMP file's palette: 256 entries of blue, green, red and a zero.
constexpr uint32_t kBmpPaletteBytes = 1024;

/// One 6-bit DAC component widened to a byte: the nearest whole number to c x 4.05, ties
/// to even, 255 at most. 4.05 is the single-precision number it was stored as
/// (4.050000190734863) and the product is formed in double precision, so components of
/// 10, 30 and 50 land just above a half and round up; the exact decimal 4.05 would round
/// them down.
inline uint8_t WidenDacComponent(uint8_t component) {
  const double value = static_cast<double>(component) * static_cast<double>(4.05f);
  double whole = std::floor(value);
  const double fraction = value - whole;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
  return whole >= 255.0 ? 255 : static_cast<uint8_t>(whole);
}

/// The bytes of one BMP file row of `width` pixels of `bits` (8 or 24) bits each, padded to
/// a multiple of 4 as the format requires.
constexpr uint32_t BmpRowBytes(uint32_t width, uint16_t bits) {
  return (width * (bits / 8u) + 3u) & ~3u;
}

/// Where the pixels of a BMP file of `bits` (8 or 24) bits per pixel begin: after the
/// header, and after the palette in an 8-bit file.
constexpr uint32_t BmpDataOffset(uint16_t bits) {
  return bits == 8 ? kBmpHeaderBytes + kBmpPaletteBytes : kBmpHeaderBytes;
}

/// Fills the 54 bytes at `header` for a picture of `width` x `height` pixels of `bits` (8
/// or 24) bits per pixel whose rows take `data_size` bytes in all. A positive height puts
/// the bottom row first. Every field that is not named is zero: no compression, no
/// resolution, every palette entry used.
inline void PutBmpHeader(uint8_t* header, int32_t width, int32_t height, uint16_t bits,
                         uint32_t data_size) {
  const uint32_t data_offset = BmpDataOffset(bits);
  std::memset(header, 0, kBmpHeaderBytes);
  header[0] = 'B';
  header[1] = 'M';
  Store32(header + 2, data_offset + data_size);
  Store32(header + 10, data_offset);
  Store32(header + 14, 40);
  Store32(header + 18, static_cast<uint32_t>(width));
  Store32(header + 22, static_cast<uint32_t>(height));
  Store16(header + 26, 1);
  Store16(header + 28, bits);
  Store32(header + 34, data_size);
}

/// Converts `width` stored pixels of `bits_per_pixel` (15, 16, 24 or 32) bits at `in` to
/// blue, green, red bytes at `out` (3 x `width` bytes). Each 5- or 6-bit component moves
/// to the top of its byte and the low bits stay zero, so 16-bit white is F8h, FCh, F8h
/// rather than FFh; the top bit of a 15-bit pixel is left out. 24- and 32-bit pixels hold
/// blue, green and red in their first three bytes. Other depths write nothing.
inline void StoredRowToBgr24(const uint8_t* in, uint8_t* out, uint32_t width, int bits_per_pixel) {
  switch (bits_per_pixel) {
    case 15:
      for (uint32_t x = 0; x < width; ++x, in += 2, out += 3) {
        const uint32_t p = Load16(in);
        out[0] = static_cast<uint8_t>((p & 0x001F) << 3);
        out[1] = static_cast<uint8_t>((p & 0x03E0) >> 2);
        out[2] = static_cast<uint8_t>((p & 0x7C00) >> 7);
      }
      break;
    case 16:
      for (uint32_t x = 0; x < width; ++x, in += 2, out += 3) {
        const uint32_t p = Load16(in);
        out[0] = static_cast<uint8_t>((p & 0x001F) << 3);
        out[1] = static_cast<uint8_t>((p & 0x07E0) >> 3);
        out[2] = static_cast<uint8_t>((p & 0xF800) >> 8);
      }
      break;
    case 24:
    case 32: {
      const uint32_t step = static_cast<uint32_t>(bits_per_pixel) / 8;
      for (uint32_t x = 0; x < width; ++x, in += step, out += 3) std::memcpy(out, in, 3);
      break;
    }
    default: break;
  }
}

}  // namespace platform
