// What the BMP reader's tests add to the readers' harness: BMP files put together field by
// field, references from Pillow and ImageMagick, and the page compared with a picture in
// each pixel kind.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/core.h"
#include "imaging/imaging.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "platform/video_memory.h"
#include "svga/svga.h"
#include "tests/support/picture_files.h"
#include "tests/support/reader_harness.h"

namespace bmp_test {

using reader_test::CorpusPath;
using reader_test::DataKind;
using reader_test::DepthOfKind;
using reader_test::HaveTestData;
using reader_test::ReadScreen;
using reader_test::Screen;
using reader_test::ShowsMessage;
using reader_test::WatchHost;

using picture_files::Bytes;
using picture_files::DecodedCopy;
using picture_files::Picture;
using picture_files::PillowPicture;
using picture_files::PillowTool;
using picture_files::ReadFileBytes;
using picture_files::ReadPpm;
using picture_files::Rgb;
using picture_files::WriteFileBytes;

inline void Put16(Bytes& bytes, size_t at, uint32_t value) {
  bytes[at] = static_cast<uint8_t>(value);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}
inline void Put32(Bytes& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Appends `more` to `bytes` by copying into room made first: GCC 12 at -O2 warns falsely on
// vector::insert at the end.
inline void Append(Bytes& bytes, const Bytes& more) {
  if (more.empty()) return;
  const size_t at = bytes.size();
  bytes.resize(at + more.size());
  std::copy(more.begin(), more.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// A BMP file put together field by field, for small fixtures and malformed headers.
struct BmpFile {
  std::string signature = "BM";  // offset 0: two bytes
  uint32_t file_size = 0;        // offset 2: not used by the reader
  uint32_t pixel_offset = 54;    // offset 10: where the bottom row starts
  uint32_t header_size = 40;     // offset 14: not used: the table always starts at 54
  uint32_t width = 0;            // offset 18: signed in the format, any bits here
  uint32_t height = 0;           // offset 22: positive for bottom-up rows
  uint16_t planes = 1;           // offset 26: not used
  uint16_t bits = 8;             // offset 28: bits per pixel
  uint32_t compression = 0;      // offset 30: 0 = uncompressed
  uint32_t colours_used = 0;     // offset 46: not used: 256 or 16 entries are read
  Bytes table;                   // offset 54: blue, green, red, reserved per entry
  Bytes pixels;                  // at pixel_offset (zero-filled up to it), bottom row first
  size_t cut_to = SIZE_MAX;      // the file ends here when smaller than its contents

  Bytes Build() const {
    Bytes bytes(54, 0);
    for (size_t i = 0; i < 2 && i < signature.size(); ++i)
      bytes[i] = static_cast<uint8_t>(signature[i]);
    Put32(bytes, 2, file_size);
    Put32(bytes, 10, pixel_offset);
    Put32(bytes, 14, header_size);
    Put32(bytes, 18, width);
    Put32(bytes, 22, height);
    Put16(bytes, 26, planes);
    Put16(bytes, 28, bits);
    Put32(bytes, 30, compression);
    Put32(bytes, 46, colours_used);
    Append(bytes, table);
    if (!pixels.empty()) {
      if (bytes.size() < pixel_offset) bytes.resize(pixel_offset, 0);
      Append(bytes, pixels);
    }
    if (bytes.size() > cut_to) bytes.resize(cut_to);
    return bytes;
  }
  void Write(const std::string& path) const { WriteFileBytes(path, Build()); }
};

// A colour-table entry: blue, green, red, reserved.
inline void AddEntry(Bytes& table, Rgb c, uint8_t reserved = 0) {
  table.insert(table.end(), {c.b, c.g, c.r, reserved});
}

// A 3 x 2 eight-bit picture: rows of 3 index bytes padded to 4.
inline BmpFile SmallEightBit() {
  BmpFile file;
  file.width = 3;
  file.height = 2;
  file.pixel_offset = 54 + 1024;
  AddEntry(file.table, Rgb{255, 7, 128});   // 0: 255 -> 62, 7 -> 0, 128 -> 32
  AddEntry(file.table, Rgb{8, 252, 15});    // 1
  AddEntry(file.table, Rgb{0, 0, 0});       // 2
  AddEntry(file.table, Rgb{100, 50, 200});  // 3
  file.table.resize(1024, 0);
  file.pixels = {
      2, 3, 1, 0,  // bottom row, one padding byte
      1, 0, 3, 0,  // top row
  };
  return file;
}

inline int Run(const std::string& command) { return std::system(command.c_str()); }

// Converts a picture through ImageMagick's own reader.
inline Picture MagickPicture(const std::string& path) {
  const std::string ppm = DecodedCopy(path);
  if (Run("/usr/bin/convert '" + path + "' -depth 8 'ppm:" + ppm + "'") != 0) return Picture{};
  return ReadPpm(ppm);
}

// How a file's pixels reach the screen.
enum class Source {
  kIndexed,     // 8 and 4 bits: through the colour table (the DAC in palette modes)
  kTrueColour,  // 24 bits: packed per pixel, 20h in the top byte of 32-bit pixels
  kMono,        // 1 bit: white for set bits, black for clear ones
};

inline uint32_t Pack15(Rgb c) { return (c.r & 0xF8u) << 7 | (c.g & 0xF8u) << 2 | c.b >> 3; }
inline uint32_t Pack16(Rgb c) { return (c.r & 0xF8u) << 8 | (c.g & 0xFCu) << 3 | c.b >> 3; }

// The reserved byte of each colour in a file's own table (the entries between offset 54
// and the pixel data). In 32-bit modes that byte lands on top of the pixel.
using ReservedBytes = std::map<uint32_t, uint8_t>;
inline uint32_t Key(Rgb c) { return uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b; }
inline ReservedBytes TableReservedBytes(const Bytes& file) {
  ReservedBytes reserved;
  if (file.size() < 54) return reserved;
  const uint32_t offset = file[10] | file[11] << 8 | file[12] << 16 | uint32_t{file[13]} << 24;
  for (size_t at = 54; at + 4 <= offset && at + 4 <= file.size() && at < 54 + 1024; at += 4) {
    reserved.emplace(Key(Rgb{file[at + 2], file[at + 1], file[at]}), file[at + 3]);
  }
  return reserved;
}

// True when the stored pixel `raw` shows the colour `c` as the reader must draw it.
inline bool Shows(uint32_t raw, Rgb c, int16_t kind, Source source,
                  const ReservedBytes* reserved = nullptr) {
  if (source == Source::kMono) {
    const bool white = c == Rgb{255, 255, 255};
    switch (kind) {
      case 0:
        return raw == (white ? 15u : 0u);
      case 1:
        return raw == (white ? 0x7FFFu : 0u);
      case 2:
        return raw == (white ? 0xFFFFu : 0u);
      default:
        return raw == (white ? 0xFFFFFFu : 0u);
    }
  }
  switch (kind) {
    case 0: {
      // The DAC holds the top five bits of each component, as a six-bit value.
      const uint8_t* dac = platform::DacRegisters() + 3 * (raw & 0xFF);
      return raw <= 255 && dac[0] == (c.r & 0xF8) / 4 && dac[1] == (c.g & 0xF8) / 4 &&
             dac[2] == (c.b & 0xF8) / 4;
    }
    case 1:
      return raw == Pack15(c);
    case 2:
      return raw == Pack16(c);
    default: {
      uint32_t top = source == Source::kTrueColour ? 0x20000000u : 0u;
      if (source == Source::kIndexed && reserved && reserved->count(Key(c))) {
        top = uint32_t{reserved->at(Key(c))} << 24;
      }
      return raw == (top | uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b);
    }
  }
}

// One-bit pictures are drawn white where a bit is set and black where it is clear,
// whatever the file's two colours: a reference pixel of table entry 1's colour is a set
// bit, unless entry 0 has that colour too (a writer then writes clear bits).
inline Picture AsDrawnInMono(const Picture& reference, const Bytes& file) {
  Picture mono = reference;
  if (file.size() < 62) return mono;
  const Rgb clear{file[54 + 2], file[54 + 1], file[54]};
  const Rgb set{file[54 + 4 + 2], file[54 + 4 + 1], file[54 + 4]};
  for (Rgb& c : mono.pixels) c = c == set && c != clear ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
  return mono;
}

// Compares the whole page with `picture` drawn at (x, y) over a page that held
// `background` everywhere. One-bit pictures cover `drawn_width` columns (whole runs of
// 16), the columns beyond the picture showing the zero padding bits in black.
inline ::testing::AssertionResult PageShows(const Picture& picture, int x, int y, int16_t kind,
                                            Source source, uint32_t background,
                                            int drawn_width = -1,
                                            const ReservedBytes* reserved = nullptr) {
  if (picture.width == 0) return ::testing::AssertionFailure() << "no reference picture";
  if (drawn_width < 0) drawn_width = picture.width;
  const Screen screen = ReadScreen();
  int wrong = 0;
  std::ostringstream report;
  for (int sy = 0; sy < screen.height; ++sy) {
    for (int sx = 0; sx < screen.width; ++sx) {
      const int px = sx - x;
      const int py = sy - y;
      const uint32_t raw = screen.at(sx, sy);
      bool ok;
      if (px < 0 || py < 0 || py >= picture.height || px >= drawn_width) {
        ok = raw == background;
      } else if (px >= picture.width) {
        ok = Shows(raw, Rgb{0, 0, 0}, kind, source);
      } else {
        ok = Shows(raw, picture.at(px, py), kind, source, reserved);
      }
      if (!ok && ++wrong <= 5) {
        report << " (" << sx << "," << sy << ") holds " << std::hex << raw << std::dec;
        if (px >= 0 && py >= 0 && px < picture.width && py < picture.height) {
          const Rgb c = picture.at(px, py);
          report << " for rgb " << int{c.r} << "," << int{c.g} << "," << int{c.b};
        }
        report << ";";
      }
    }
  }
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong << " pixels differ:" << report.str();
}

// Each test gets a fresh machine and a scratch directory of its own as the current one.
class ReaderTest : public ScratchMachineTest {
 protected:
  // Resets the machine, sets the mode in the pixel kind and fills the page with a colour that no
  // test picture leaves behind by accident; returns that colour in pixel form.
  uint32_t SetModeAndFill(int16_t kind, int16_t width = 320, int16_t height = 200) {
    platform::ResetMachine(platform::SvgaProfile());
    svga::ResetGraphics();
    imaging::ResetReaders();
    int16_t depth = DepthOfKind(kind);
    svga::SetVesaMode(width, height, depth);
    EXPECT_EQ(svga::GetPixelKind(), kind);
    core::ClearScreen(kind == 0 ? 7 : core::RgbToColor(10, 200, 30));
    return ReadScreen().at(0, 0);
  }

  // Loads a picture and reports whether the program ended (any fatal path) instead of
  // returning.
  bool LoadEnds(std::string name, int16_t x = 0, int16_t y = 0) {
    try {
      imaging::LoadBmp(name, x, y);
    } catch (const platform::ProgramEnd&) {
      return true;
    }
    return false;
  }

};

}  // namespace bmp_test
