// What the tests that run the programs as a user does share: files read and written whole,
// shell quoting, and the BMP files the programs write (--dump, F12, --save) read back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace program_files {

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
}

// The text as one word for the shell.
inline std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A BMP file as written, read back field by field.
struct Bmp {
  std::string bytes;
  uint32_t U32(size_t at) const {
    auto b = [this](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])); };
    return b(at) | b(at + 1) << 8 | b(at + 2) << 16 | b(at + 3) << 24;
  }
  bool Valid() const { return bytes.size() >= 54 && bytes[0] == 'B' && bytes[1] == 'M'; }
  int Width() const { return static_cast<int32_t>(U32(18)); }
  int Height() const { return static_cast<int32_t>(U32(22)); }
  int Bits() const { return static_cast<uint8_t>(bytes[28]); }
  // The palette index of an 8-bit pixel, y from the top.
  int Index(int x, int y) const {
    const size_t stride = (static_cast<size_t>(Width()) + 3) & ~size_t{3};
    return static_cast<uint8_t>(bytes[U32(10) + (Height() - 1 - y) * stride + x]);
  }
  // Red, green, blue of a palette entry.
  int Red(int i) const { return static_cast<uint8_t>(bytes[54 + 4 * i + 2]); }
  int Green(int i) const { return static_cast<uint8_t>(bytes[54 + 4 * i + 1]); }
  int Blue(int i) const { return static_cast<uint8_t>(bytes[54 + 4 * i]); }
};

}  // namespace program_files
