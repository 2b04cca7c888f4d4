// The front door to the readers: PictureInfo reads what a picture is and never draws or
// ends the program; TryShowPicture draws exactly what the reader would, or nothing. Both
// refuse exactly the files the readers refuse, in the readers' own words.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/core.h"
#include "imaging/imaging.h"
#include "platform/files.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "platform/video_memory.h"
#include "svga/svga.h"
#include "tests/imaging/bmp_test_support.h"

namespace {

using bmp_test::BmpFile;
using picture_files::Bytes;
using picture_files::ReadFileBytes;
using picture_files::WriteFileBytes;

using PictureInfoTest = ScratchMachineTest;

std::string Fixture(const std::string& relative) {
  return std::string(KARDO_SOURCE_DIR) + "/tests/imaging/" + relative;
}

// An 8 x 4 bitmap of `bits` per pixel with a full colour table and its rows.
BmpFile Bitmap(uint16_t bits) {
  BmpFile file;
  file.bits = bits;
  file.width = 8;
  file.height = 4;
  const uint32_t entries = bits == 24 ? 0 : 1u << bits;
  file.table.assign(4 * entries, 0x40);
  file.pixel_offset = 54 + 4 * entries;
  file.pixels.assign(4 * (bits == 24 ? 24 : 8), 0x21);
  return file;
}

// A GIF87a file: signature, a 2 x 2 screen with a four-colour global table, the blocks
// before the image, and one 1 x 1 image whose LZW codes are clear, 0 and end.
Bytes Gif(const std::string& signature = "GIF87a", uint8_t reserved = 0, Bytes before = {},
          uint8_t image_flags = 0) {
  Bytes bytes(signature.begin(), signature.end());
  bytes.insert(bytes.end(), {2, 0, 2, 0,  // screen width, height
                             0x81,        // a global table of 2^(1 + 1) entries
                             3,           // background colour
                             reserved});
  bytes.insert(bytes.end(), {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255});
  bytes.insert(bytes.end(), before.begin(), before.end());
  bytes.insert(bytes.end(), {',', 0, 0, 0, 0, 1, 0, 1, 0, image_flags,  // descriptor
                             2,                                          // minimum code size
                             2, 0x44, 0x01, 0,                           // codes 4, 0, 5
                             ';'});
  return bytes;
}

// A PCX file of one 8-bit plane and `width` x 1 pixels, a run of colour 7, and its palette.
Bytes Pcx(uint8_t maker = 10, uint8_t bits = 8, uint8_t planes = 1, uint16_t width = 4) {
  Bytes bytes(128, 0);
  bytes[0] = maker;
  bytes[1] = 5;  // version
  bytes[2] = 1;  // run-length coded
  bytes[3] = bits;
  bytes[8] = static_cast<uint8_t>(width - 1);  // Xmax; Xmin, Ymin and Ymax are 0
  bytes[65] = planes;
  bytes[66] = static_cast<uint8_t>(width);  // bytes per line
  bytes.insert(bytes.end(), {static_cast<uint8_t>(0xC0 | width), 7, 12});
  for (int i = 0; i < 768; ++i) bytes.push_back(static_cast<uint8_t>(i));
  return bytes;
}

// What the display shows and the DAC holds: what PictureInfo must leave as it was.
struct Display {
  std::vector<uint8_t> memory;
  std::array<uint8_t, 768> dac{};
  bool operator==(const Display& other) const {
    return memory == other.memory && dac == other.dac;
  }
};

Display ReadDisplay() {
  Display display;
  const uint8_t* memory = platform::VideoMemory();
  display.memory.assign(memory, memory + platform::VideoMemorySize());
  platform::OutPort(platform::kDacReadIndex, 0);
  for (uint8_t& component : display.dac) component = platform::InPort(platform::kDacData);
  return display;
}

// A 640 x 480 x 8 screen with something on it, so that a change shows.
void SetModeAndDraw() {
  int16_t depth = 8;
  svga::SetVesaMode(640, 480, depth);
  core::FillBox(0, 0, 639, 479, 9);
  core::FillBox(100, 100, 200, 150, 14);
}

// The message that the reader of `name` ends the program with; empty when it returns.
std::string ReaderMessage(const std::string& name) {
  std::string reader_name = name;
  try {
    const std::string lower = name.substr(name.size() - 4);
    if (lower == ".gif" || lower == ".GIF") {
      imaging::LoadGif(reader_name, 640, 480);
    } else if (lower == ".pcx" || lower == ".PCX") {
      imaging::LoadPcx(reader_name, 0, 0);
    } else {
      imaging::LoadBmp(reader_name, 0, 0);
    }
  } catch (const platform::ProgramEnd& end) {
    return end.message.empty() ? "(ended without a message)" : end.message;
  }
  return "";
}

TEST_F(PictureInfoTest, ReadsTheHeaderAloneAndLeavesTheDisplayAndTheFilesAsTheyWere) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> write;
    std::string format;
    int32_t width, height;
    int16_t bits;
    int32_t colours;
  };
  const auto bitmap = [](uint16_t bits, void (*change)(BmpFile&)) {
    return [bits, change](const std::string& path) {
      BmpFile file = Bitmap(bits);
      change(file);
      file.Write(path);
    };
  };
  const auto copy = [](const std::string& fixture) {
    return [fixture](const std::string& path) {
      WriteFileBytes(path, ReadFileBytes(Fixture(fixture)));
    };
  };
  const std::vector<Case> cases = {
      {"eight.bmp", bitmap(8, [](BmpFile&) {}), "BMP", 8, 4, 8, 256},
      {"four.bmp", bitmap(4, [](BmpFile&) {}), "BMP", 8, 4, 4, 16},
      {"one.bmp", bitmap(1, [](BmpFile&) {}), "BMP", 8, 4, 1, 2},
      {"true.bmp", bitmap(24, [](BmpFile&) {}), "BMP", 8, 4, 24, 16777216},
      // As many colours as the header says it uses, at most what the bits allow.
      {"five.bmp", bitmap(8, [](BmpFile& f) { f.colours_used = 5; }), "BMP", 8, 4, 8, 5},
      {"many.bmp", bitmap(4, [](BmpFile& f) { f.colours_used = 300; }), "BMP", 8, 4, 4, 16},
      // The low 16 bits, signed, as the reader takes them: a top-down bitmap.
      {"top-down.bmp", bitmap(8, [](BmpFile& f) { f.height = static_cast<uint32_t>(-4); }),
       "BMP", 8, -4, 8, 256},
      {"wide.bmp", bitmap(8, [](BmpFile& f) { f.width = 65541; }), "BMP", 5, 4, 8, 256},
      {"small.gif", [](const std::string& p) { WriteFileBytes(p, Gif()); }, "GIF87a", 2, 2, 2, 4},
      {"PILLOW.GIF", copy("gif/pillow-9x7.gif"), "GIF87a", 9, 7, 8, 256},
      {"magick.gif", copy("gif/magick-24x20.gif"), "GIF87a", 24, 20, 6, 64},
      {"run.pcx", [](const std::string& p) { WriteFileBytes(p, Pcx()); }, "PCX", 4, 1, 8, 256},
      {"pillow.Pcx", copy("pcx/pillow-12x6.pcx"), "PCX", 12, 6, 8, 256},
  };
  SetModeAndDraw();
  const core::VideoState before_state = core::GetVideoState();
  const Display before = ReadDisplay();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.write(c.name);
    const imaging::PictureDetails details = imaging::PictureInfo(c.name);
    EXPECT_TRUE(details.ok()) << details.error;
    EXPECT_EQ(details.format, c.format);
    EXPECT_EQ(details.width, c.width);
    EXPECT_EQ(details.height, c.height);
    EXPECT_EQ(details.bits, c.bits);
    EXPECT_EQ(details.colours, c.colours);
    EXPECT_TRUE(ReadDisplay() == before) << "the screen or the DAC changed";
    EXPECT_EQ(core::GetVideoState().ClipRight, before_state.ClipRight);
    EXPECT_EQ(platform::FreeFile(), 1) << "a file is left open";
  }
}

// Every refusal of every reader, and the front door's own: PictureInfo and TryShowPicture
// give the reason and leave the display as it was; the reader, given the same file, ends
// the program on the same words.
TEST_F(PictureInfoTest, RefusesWhatTheReadersRefuseInTheirWordsWithoutEndingTheProgram) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::string reason;
  };
  const auto bmp = [](uint16_t bits, void (*change)(BmpFile&)) {
    BmpFile file = Bitmap(bits);
    change(file);
    return file.Build();
  };
  Bytes two_planes = Pcx(10, 8, 2);
  Bytes short_pcx = Pcx();
  short_pcx.resize(128 + 767);
  const std::vector<Case> cases = {
      {"sig.bmp", bmp(8, [](BmpFile& f) { f.signature = "MB"; }), "Unknown type."},
      {"rle.bmp", bmp(8, [](BmpFile& f) { f.compression = 1; }), "Unknown type."},
      {"cut.bmp", bmp(24, [](BmpFile& f) { f.cut_to = 40; }), "Unknown type."},
      {"table.bmp", bmp(8, [](BmpFile& f) { f.cut_to = 54 + 1000; }), "Unknown type."},
      {"rows.bmp", bmp(8, [](BmpFile& f) { f.cut_to = f.pixel_offset; }), "Unknown type."},
      {"empty.bmp", {}, "Unknown type."},
      {"sixteen.bmp", bmp(8, [](BmpFile& f) { f.bits = 16; }), "Bit type not supported"},
      {"zero.bmp", bmp(8, [](BmpFile& f) { f.bits = 0; }), "Bit type not supported"},
      {"new.gif", Gif("GIF89a"), "Not a GIF87a file.(GIF89a)"},
      {"empty.gif", {}, std::string("Not a GIF87a file.(") + std::string(6, '\0') + ")"},
      {"screen.gif", Gif("GIF87a", 1), "Bad screen descriptor."},
      {"block.gif", Gif("GIF87a", 0, {'X'}), "Unknown extension type."},
      {"local.gif", Gif("GIF87a", 0, {}, 0x80), "Can't handle local colormaps."},
      {"maker.pcx", Pcx(5), "Unknown type."},
      {"empty.pcx", {}, "Unknown type."},
      {"four.pcx", Pcx(10, 4), "Not an 8 bit image."},
      {"planes.pcx", two_planes, "Not an 8 bit image."},
      {"short.pcx", short_pcx, "File too short to hold a palette."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(c.name, c.bytes);
    SetModeAndDraw();
    const Display before = ReadDisplay();
    EXPECT_EQ(imaging::PictureInfo(c.name).error, c.reason);
    const imaging::PictureDetails tried = imaging::TryShowPicture(c.name, 0, 0);
    EXPECT_EQ(tried.error, c.reason);
    EXPECT_FALSE(tried.ok());
    EXPECT_EQ(tried.format, "");
    EXPECT_TRUE(ReadDisplay() == before) << "the screen or the DAC changed";
    EXPECT_EQ(platform::RecordedFailure().exit_code, 0) << "a failure was recorded";
    EXPECT_EQ(platform::FreeFile(), 1) << "a file is left open";
    EXPECT_EQ(ReaderMessage(c.name), c.reason) << "the reader disagrees";
    platform::ResetMachine(platform::SvgaProfile());
  }
  // The front door's own refusals, where a reader would have no extension to go by or
  // would read a missing file as an empty one.
  EXPECT_EQ(imaging::PictureInfo("notes.txt").error, "Not a .bmp, .gif or .pcx file.");
  EXPECT_EQ(imaging::PictureInfo("picture").error, "Not a .bmp, .gif or .pcx file.");
  EXPECT_EQ(imaging::PictureInfo("gone.gif").error, "File not found");
  EXPECT_EQ(imaging::TryShowPicture("gone.bmp", 0, 0).error, "File not found");
  EXPECT_FALSE(platform::FileExists("gone.bmp")) << "nothing is created";
}

// PictureInfo takes no file number; TryShowPicture needs one for the reader and says so
// when every number is in use, where the reader would end the program.
TEST_F(PictureInfoTest, WithEveryFileNumberInUseTryShowPictureSaysSo) {
  WriteFileBytes("run.pcx", Pcx());
  for (int16_t number = 1; number <= 255; ++number)
    platform::OpenBinaryForReading("run.pcx", number);
  EXPECT_TRUE(imaging::PictureInfo("run.pcx").ok());
  EXPECT_EQ(imaging::TryShowPicture("run.pcx", 0, 0).error, "Too many files");
}

// TryShowPicture draws what the reader draws: BMP and PCX pictures at (x, y), a GIF picture
// where it puts itself with its background over its own logical screen only.
TEST_F(PictureInfoTest, TryShowPictureDrawsAsTheReaderDoes) {
  struct Case {
    const char* name;
    std::function<void()> reader;  // the reader's call that TryShowPicture stands for
  };
  BmpFile bitmap = Bitmap(8);
  for (size_t i = 0; i < bitmap.pixels.size(); ++i) bitmap.pixels[i] = static_cast<uint8_t>(i);
  bitmap.Write("rows.bmp");
  WriteFileBytes("run.pcx", Pcx());
  WriteFileBytes("small.gif", Gif());
  const std::vector<Case> cases = {
      {"rows.bmp", [] { std::string n = "rows.bmp"; imaging::LoadBmp(n, 5, 3); }},
      {"run.pcx", [] { std::string n = "run.pcx"; imaging::LoadPcx(n, 5, 3); }},
      // The logical screen is 2 x 2: the fill ends there, not at the screen's edge.
      {"small.gif", [] { std::string n = "small.gif"; imaging::LoadGif(n, 2, 2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetModeAndDraw();
    c.reader();
    const Display expected = ReadDisplay();
    platform::ResetMachine(platform::SvgaProfile());
    SetModeAndDraw();
    const Display untouched = ReadDisplay();
    const imaging::PictureDetails shown = imaging::TryShowPicture(c.name, 5, 3);
    EXPECT_TRUE(shown.ok()) << shown.error;
    const Display drawn = ReadDisplay();
    EXPECT_TRUE(drawn == expected);
    EXPECT_FALSE(drawn == untouched) << "nothing was drawn";
    platform::ResetMachine(platform::SvgaProfile());
  }
}

}  // namespace
