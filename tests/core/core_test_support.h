// Shared pieces of the core's tests: adapter tables whose scan lines cross bank
// boundaries, a fresh machine per case, and a plain per-pixel model of video memory.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/detail/steps.h"
#include "platform/machine.h"
#include "platform/vbe.h"
#include "platform/video_memory.h"

namespace core_test {

// What buffers hold before a call, to see which bytes it wrote.
constexpr uint8_t kUntouchedByte = 0xEE;

// Mode numbers of the test adapter.
constexpr uint16_t k8Packed = 0x150;  // 320 x 200 x 8, 320-byte lines
constexpr uint16_t k8Wide = 0x151;    // 320 x 200 x 8, 640-byte lines (half is gap)
constexpr uint16_t k15 = 0x152;       // 320 x 200 x 15, 640-byte lines
constexpr uint16_t k16 = 0x153;       // 320 x 200 x 16, 640-byte lines, pages 0..4
constexpr uint16_t k32 = 0x154;       // 320 x 200 x 32, 1280-byte lines
constexpr uint16_t k16Twin = 0x155;   // the same geometry as k16
constexpr uint16_t kGran3 = 0x156;    // 320 x 200 x 8, granularity 3 KB
constexpr uint16_t kGran0 = 0x157;    // granularity 0 (no window)
constexpr uint16_t kGran128 = 0x158;  // granularity 128 KB
constexpr uint16_t kOdd16 = 0x159;    // 320 x 200 x 16 with 643-byte lines

inline platform::ModeEntry Mode(uint16_t number, uint8_t bits, uint16_t bytes_per_line,
                                uint16_t granularity, int16_t pages = -1) {
  platform::ModeEntry m;
  m.number = number;
  m.width = 320;
  m.height = 200;
  m.bits_per_pixel = bits;
  m.memory_model = bits == 8 ? 4 : 6;
  m.granularity_kb = granularity;
  m.bytes_per_line = bytes_per_line;
  m.image_pages = pages;
  return m;
}

// A 1 MB adapter whose banked modes all have the given window granularity.
inline platform::AdapterProfile TestProfile(uint16_t granularity_kb) {
  platform::AdapterProfile p;
  p.name = "core-test-" + std::to_string(granularity_kb);
  p.vbe = true;
  p.memory_bytes = 1u << 20;
  p.modes = {Mode(k8Packed, 8, 320, granularity_kb),
             Mode(k8Wide, 8, 640, granularity_kb),
             Mode(k15, 15, 640, granularity_kb),
             Mode(k16, 16, 640, granularity_kb, 4),
             Mode(k32, 32, 1280, granularity_kb),
             Mode(k16Twin, 16, 640, granularity_kb, 4),
             Mode(kGran3, 8, 320, 3),
             Mode(kGran0, 8, 320, 0),
             Mode(kGran128, 8, 320, 128),
             Mode(kOdd16, 16, 643, granularity_kb)};
  return p;
}

// The pixel kind that the mode-setting layer passes for a depth.
inline int16_t KindFor(int bits) {
  switch (bits) {
    case 15:
      return 1;
    case 16:
      return 2;
    case 32:
      return 3;
    default:
      return 0;
  }
}

// A fresh machine in the given mode, set up in the order the mode-setting layer uses.
inline void Enter(uint16_t granularity_kb, uint16_t mode, int bits) {
  platform::ResetMachine(TestProfile(granularity_kb));
  core::ResetCore();
  core::DetectVbe();
  core::SetPixelFormat(KindFor(bits));
  core::SetVideoMode(static_cast<int16_t>(mode));
}

// One adapter mode to run a table of cases in.
struct ModeCase {
  const char* name;
  uint16_t granularity_kb;
  uint16_t mode;
  int bits;
};
inline std::string CaseName(const testing::TestParamInfo<ModeCase>& info) {
  return info.param.name;
}
inline const std::vector<ModeCase>& AllModes() {
  static const std::vector<ModeCase> modes = {
      {"Bytes320Gran64", 64, k8Packed, 8}, {"Bytes320Gran4", 4, k8Packed, 8},
      {"Bytes640Gran64", 64, k8Wide, 8},   {"Bytes640Gran4", 4, k8Wide, 8},
      {"Words15Gran64", 64, k15, 15},      {"Words15Gran4", 4, k15, 15},
      {"Words16Gran64", 64, k16, 16},      {"Words16Gran4", 4, k16, 16},
      {"Dwords32Gran64", 64, k32, 32},     {"Dwords32Gran4", 4, k32, 32},
  };
  return modes;
}

// A plain model of video memory: every pixel computed from the address rule
// (line + first line of the page) x bytes per line + x x bytes per pixel, no banks.
struct Model {
  std::vector<uint8_t> memory;

  Model() { Sync(); }
  // Takes the machine's memory as the new starting point.
  void Sync() {
    memory.assign(platform::VideoMemory(), platform::VideoMemory() + platform::VideoMemorySize());
  }
  static const core::VideoState& V() { return core::GetVideoState(); }
  static int Bytes() { return V().BytesPerPixel; }
  size_t Address(int x, int y) const {
    return (size_t(y) + size_t(uint16_t(V().ActiveFirstLine))) * size_t(V().BytesPerLine) +
           size_t(x) * Bytes();
  }
  static bool InClip(int x, int y) {
    return x >= V().ClipLeft && x < V().ClipRight && y >= V().ClipTop && y < V().ClipBottom;
  }
  static bool InPage(int x, int y) {
    return x >= 0 && x < V().ModeWidth && y >= 0 && y < V().ModeHeight;
  }
  void Put(int x, int y, uint32_t pixel) {
    if (!InClip(x, y)) return;
    const size_t a = Address(x, y);
    for (int i = 0; i < Bytes(); ++i) {
      if (a + i < memory.size()) memory[a + i] = uint8_t(pixel >> (8 * i));
    }
  }
  uint32_t Get(int x, int y) const {
    const size_t a = Address(x, y);
    uint32_t pixel = 0;
    for (int i = 0; i < Bytes(); ++i) {
      if (a + i < memory.size()) pixel |= uint32_t(memory[a + i]) << (8 * i);
    }
    return pixel;
  }
};

// The machine's memory equals the model; names the first byte that differs.
inline testing::AssertionResult MatchesMachine(const Model& model) {
  const uint8_t* real = platform::VideoMemory();
  for (size_t i = 0; i < model.memory.size(); ++i) {
    if (real[i] != model.memory[i]) {
      const auto& v = core::GetVideoState();
      return testing::AssertionFailure()
             << "byte " << i << " (line " << i / v.BytesPerLine << ", byte " << i % v.BytesPerLine
             << " of it) is " << int(real[i]) << ", expected " << int(model.memory[i]);
    }
  }
  return testing::AssertionSuccess();
}

// A reproducible pseudo-random pixel of the mode's width.
inline uint32_t Noise(uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  const uint32_t v = seed >> 8;
  switch (core::GetVideoState().BytesPerPixel) {
    case 1:
      return v & 0xFF;
    case 2:
      return v & 0xFFFF;
    default:
      return v ^ (seed << 24);
  }
}

// Writes a pixel value (not a colour) through PutPixel: in 15- and 16-bit modes the colour
// whose packed form is that pixel.
inline void PutRaw(int16_t x, int16_t y, uint32_t pixel) {
  const uint16_t w = uint16_t(pixel);
  switch (core::GetVideoState().BitsPerPixel) {
    case 15:
      core::PutPixel(x, y, int32_t(((w >> 10) << 16) | (((w >> 5) & 31) << 8) | (w & 31)));
      break;
    case 16:
      core::PutPixel(x, y, int32_t(((w >> 11) << 16) | (((w >> 5) & 63) << 8) | (w & 31)));
      break;
    default:
      core::PutPixel(x, y, int32_t(pixel));
      break;
  }
}

// Fills the active page with noise through PutPixel and the model alike.
inline void FillNoise(Model& model, uint32_t seed) {
  const auto& v = core::GetVideoState();
  for (int y = 0; y < v.ModeHeight; ++y) {
    for (int x = 0; x < v.ModeWidth; ++x) {
      const uint32_t p = Noise(seed);
      PutRaw(int16_t(x), int16_t(y), p);
      model.Put(x, y, p);
    }
  }
}

// A sprite record of w x h noise pixels, with about a fifth of them equal to `key`.
inline std::vector<uint8_t> MakeRecord(int w, int h, uint32_t seed, uint32_t key) {
  const int bytes = core::GetVideoState().BytesPerPixel;
  std::vector<uint8_t> r(4 + size_t(w) * h * bytes);
  const uint16_t w0 = uint16_t(w - 1), h0 = uint16_t(h - 1);
  std::memcpy(r.data(), &w0, 2);
  std::memcpy(r.data() + 2, &h0, 2);
  for (int i = 0; i < w * h; ++i) {
    uint32_t p = Noise(seed);
    if (p % 5 == 0) p = key;
    std::memcpy(r.data() + 4 + size_t(i) * bytes, &p, bytes);
  }
  return r;
}

inline uint32_t RecordPixel(const std::vector<uint8_t>& r, int w, int col, int row) {
  const int bytes = core::GetVideoState().BytesPerPixel;
  uint32_t p = 0;
  std::memcpy(&p, r.data() + 4 + (size_t(row) * w + col) * bytes, bytes);
  return p;
}

// The lines of the page on which a 64 KB boundary falls inside the visible pixels.
inline std::vector<int> CrossingLines() {
  const auto& v = core::GetVideoState();
  std::vector<int> lines;
  for (int y = 0; y < v.ModeHeight; ++y) {
    const uint64_t start = uint64_t(uint16_t(y + v.ActiveFirstLine)) * v.BytesPerLine;
    const uint64_t end = start + uint64_t(v.ModeWidth) * v.BytesPerPixel;
    if ((start >> 16) != ((end - 1) >> 16)) lines.push_back(y);
  }
  return lines;
}

// Column of the first pixel after the 64 KB boundary on line y.
inline int CrossingColumn(int y) {
  const auto& v = core::GetVideoState();
  const uint64_t start = uint64_t(uint16_t(y + v.ActiveFirstLine)) * v.BytesPerLine;
  const uint64_t boundary = ((start >> 16) + 1) << 16;
  return int((boundary - start) / v.BytesPerPixel);
}

}  // namespace core_test
