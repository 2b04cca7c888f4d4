// Reference pictures for the tests of the readers and the writers: raw files, pictures in
// RGB as Pillow and ImageMagick decode them (binary PPM), and the one Pillow tool that
// writes and decodes them (tests/imaging/picture_tool.py). Needs KARDO_SOURCE_DIR.
#pragma once

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace picture_files {

using Bytes = std::vector<uint8_t>;

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// A picture, top row first.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;
  Rgb at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

inline Bytes ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Reads a binary PPM (P6, maxval 255) as Pillow and ImageMagick write it.
inline Picture ReadPpm(const std::string& path) {
  const Bytes bytes = ReadFileBytes(path);
  size_t at = 0;
  auto token = [&]() {
    while (at < bytes.size()) {
      if (bytes[at] == '#') {
        while (at < bytes.size() && bytes[at] != '\n') ++at;
      } else if (std::isspace(bytes[at])) {
        ++at;
      } else {
        break;
      }
    }
    std::string word;
    while (at < bytes.size() && !std::isspace(bytes[at])) word += static_cast<char>(bytes[at++]);
    return word;
  };
  Picture picture;
  if (token() != "P6") return picture;
  picture.width = std::stoi(token());
  picture.height = std::stoi(token());
  if (token() != "255") return Picture{};
  ++at;  // the single blank after the maximum value
  const size_t count = static_cast<size_t>(picture.width) * picture.height;
  if (bytes.size() < at + 3 * count) return Picture{};
  for (size_t i = 0; i < count; ++i, at += 3) {
    picture.pixels.push_back(Rgb{bytes[at], bytes[at + 1], bytes[at + 2]});
  }
  return picture;
}

// The command that runs the Pillow tool; its arguments follow, quoted by the caller.
inline std::string PillowTool() {
  return std::string("/usr/bin/python3 ") + KARDO_SOURCE_DIR + "/tests/imaging/picture_tool.py";
}

// Where a reference decoder leaves its copy of PATH: in the current (scratch) folder, so
// that the tree's pictures stay as they are and tests running at once do not share it.
inline std::string DecodedCopy(const std::string& path) {
  return std::filesystem::path(path).filename().string() + ".ref.ppm";
}

// The picture at `path` as Pillow decodes it, through a PPM in the current folder; empty
// when Pillow cannot read it.
inline Picture PillowPicture(const std::string& path) {
  const std::string ppm = DecodedCopy(path);
  const std::string command = PillowTool() + " ppm '" + path + "' '" + ppm + "'";
  if (std::system(command.c_str()) != 0) return Picture{};
  return ReadPpm(ppm);
}

}  // namespace picture_files
