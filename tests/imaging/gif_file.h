// GIF files for the reader's tests, put together block by block, and their code streams
// packed as a plain encoder writes them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/reader_harness.h"

namespace reader_test {

// Codes with their widths, packed least significant bit first.
using Codes = std::vector<std::pair<uint16_t, int>>;

inline Bytes PackCodes(const Codes& codes) {
  Bytes out;
  uint32_t bits = 0;
  int count = 0;
  for (const auto& [code, width] : codes) {
    bits |= uint32_t{code} << count;
    count += width;
    while (count >= 8) {
      out.push_back(static_cast<uint8_t>(bits));
      bits >>= 8;
      count -= 8;
    }
  }
  if (count > 0) out.push_back(static_cast<uint8_t>(bits));
  return out;
}

// The codes a plain GIF encoder writes for `pixels`: a clear code first, then the longest
// known string each time, widths as the decoder expects them. With `clear_when_full` a
// clear code follows when the table is full; otherwise the table stays full.
inline Codes EncodeLzw(const std::vector<uint16_t>& pixels, int n, bool clear_when_full) {
  const uint16_t clear = static_cast<uint16_t>(1 << n);
  const uint16_t end = static_cast<uint16_t>(clear + 1);
  std::map<std::pair<uint16_t, uint16_t>, uint16_t> table;
  uint32_t next = clear + 2u;
  auto width = [&] {
    int w = n + 1;
    while (w < 12 && (next - 1) >> w) ++w;
    return w;
  };
  Codes codes{{clear, n + 1}};
  if (pixels.empty()) {
    codes.push_back({end, n + 1});
    return codes;
  }
  uint16_t current = pixels[0];
  for (size_t i = 1; i < pixels.size(); ++i) {
    const auto key = std::make_pair(current, pixels[i]);
    const auto found = table.find(key);
    if (found != table.end()) {
      current = found->second;
      continue;
    }
    codes.push_back({current, width()});
    if (next < 4096) table[key] = static_cast<uint16_t>(next++);
    if (next == 4096 && clear_when_full) {
      codes.push_back({clear, width()});
      table.clear();
      next = clear + 2u;
    }
    current = pixels[i];
  }
  codes.push_back({current, width()});
  if (next < 4096) ++next;
  codes.push_back({end, width()});
  return codes;
}

// A GIF file put together block by block.
struct GifFile {
  std::string signature = "GIF87a";
  uint8_t size_bits = 7;       // the global table has 2 << size_bits entries
  bool global_table = true;    // screen flags bit 7
  uint8_t background = 0;      // background colour index
  uint8_t reserved = 0;        // the screen descriptor's last byte
  std::vector<Rgb> palette;    // table entries; missing ones are written black
  Bytes blocks;                // whatever comes between the table and the image
  uint16_t left = 0, top = 0, width = 1, height = 1;
  uint8_t image_flags = 0;     // bit 7 local table, bit 6 interlaced
  uint8_t minimum_code_size = 8;
  Bytes data;                  // the packed codes, cut into sub-blocks of 255
  bool terminated = true;      // a zero-length sub-block and the trailer follow

  Bytes Build() const {
    Bytes out(signature.begin(), signature.end());
    out.resize(6, 0);
    Append16(out, 320);
    Append16(out, 200);
    out.push_back(static_cast<uint8_t>((global_table ? 0x80 : 0) | size_bits));
    out.push_back(background);
    out.push_back(reserved);
    if (global_table) {
      for (size_t i = 0; i < (2u << size_bits); ++i) {
        const Rgb c = i < palette.size() ? palette[i] : Rgb{};
        out.insert(out.end(), {c.r, c.g, c.b});
      }
    }
    out.insert(out.end(), blocks.begin(), blocks.end());
    out.push_back(0x2C);
    Append16(out, left);
    Append16(out, top);
    Append16(out, width);
    Append16(out, height);
    out.push_back(image_flags);
    out.push_back(minimum_code_size);
    for (size_t at = 0; at < data.size(); at += 255) {
      const size_t piece = std::min<size_t>(255, data.size() - at);
      out.push_back(static_cast<uint8_t>(piece));
      out.insert(out.end(), data.begin() + at, data.begin() + at + piece);
    }
    if (terminated) out.insert(out.end(), {0x00, 0x3B});
    return out;
  }
  void Write(const std::string& path) const { WriteFileBytes(path, Build()); }
};

// A palette whose entries all differ in the DAC's six bits.
inline std::vector<Rgb> DistinctPalette() {
  std::vector<Rgb> palette;
  for (int i = 0; i < 256; ++i) {
    palette.push_back(Rgb{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                          static_cast<uint8_t>((i * 4) & 0xFF)});
  }
  return palette;
}

}  // namespace reader_test
