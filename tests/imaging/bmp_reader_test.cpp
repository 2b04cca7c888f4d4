// The reader's rules on small pictures built byte by byte: palettes and pixel forms,
// strides, 1-bit runs, the colour key, the name rules and the fatal messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/imaging/bmp_test_support.h"

namespace bmp_test {
namespace {

using ReaderRules = ReaderTest;


TEST_F(ReaderRules, EightBitLoadsTheDacAndCopiesTheIndexes) {
  const uint32_t background = SetModeAndFill(0);
  SmallEightBit().Write("pic.bmp");
  const int16_t x = 10, y = 20;
  std::string name = "pic.bmp";
  imaging::LoadBmp(name, x, y);

  const uint8_t* dac = platform::DacRegisters();
  EXPECT_EQ(dac[0], 62);          // red 255
  EXPECT_EQ(dac[1], 0);           // green 7
  EXPECT_EQ(dac[2], 32);          // blue 128
  EXPECT_EQ(dac[3 * 1 + 1], 62);  // green 252 keeps only its top five bits: F8h / 4
  EXPECT_EQ(dac[3 * 1 + 2], 2);   // blue 15 -> 8 / 4
  const Screen screen = ReadScreen();
  EXPECT_EQ(screen.at(10, 20), 1u);
  EXPECT_EQ(screen.at(11, 20), 0u);
  EXPECT_EQ(screen.at(12, 20), 3u);
  EXPECT_EQ(screen.at(10, 21), 2u);
  EXPECT_EQ(screen.at(11, 21), 3u);
  EXPECT_EQ(screen.at(12, 21), 1u);
  EXPECT_EQ(screen.at(13, 20), background);  // the padding byte is not drawn
  EXPECT_EQ(screen.at(10, 22), background);
}

// The eight-bit picture above, as each pixel kind must show it.
TEST_F(ReaderRules, EightBitTakesItsColoursThroughTheTableInEveryKind) {
  Picture expected{
      3, 2, {{8, 252, 15}, {255, 7, 128}, {100, 50, 200}, {0, 0, 0}, {100, 50, 200}, {8, 252, 15}}};
  for (int16_t kind = 0; kind < 4; ++kind) {
    SCOPED_TRACE(kind);
    const uint32_t background = SetModeAndFill(kind);
    SmallEightBit().Write("pic.bmp");
    std::string name = "pic.bmp";
    imaging::LoadBmp(name, 4, 5);
    EXPECT_TRUE(PageShows(expected, 4, 5, kind, Source::kIndexed, background));
  }
}

TEST_F(ReaderRules, ColourKeyLeavesMatchingPixelsUndrawnInRowPaths) {
  // Index 0 is the key in the palette mode; in the 32-bit mode the key 0 matches the
  // black table entry of an eight-bit picture but never the 20RRGGBBh black of a
  // 24-bit one.
  {
    const uint32_t background = SetModeAndFill(0);
    core::SetTransparentColor(0);
    SmallEightBit().Write("pic.bmp");
    std::string name = "pic.bmp";
    imaging::LoadBmp(name, 0, 0);
    const Screen screen = ReadScreen();
    EXPECT_EQ(screen.at(0, 0), 1u);
    EXPECT_EQ(screen.at(1, 0), background);
    EXPECT_EQ(screen.at(2, 1), 1u);
  }
  {
    const uint32_t background = SetModeAndFill(3);
    core::SetTransparentColor(0);
    SmallEightBit().Write("pic.bmp");
    std::string name = "pic.bmp";
    imaging::LoadBmp(name, 0, 0);
    // Index 2 is black, whose 32-bit pixel 0 is the key.
    EXPECT_EQ(ReadScreen().at(0, 1), background);

    BmpFile black;
    black.bits = 24;
    black.width = 1;
    black.height = 1;
    black.pixels = {0, 0, 0, 0};  // one black pixel and its padding
    black.Write("black.bmp");
    name = "black.bmp";
    imaging::LoadBmp(name, 5, 5);
    EXPECT_EQ(ReadScreen().at(5, 5), 0x20000000u);
  }
}

TEST_F(ReaderRules, TwentyFourBitPacksEachKind) {
  BmpFile file;
  file.bits = 24;
  file.width = 5;
  file.height = 2;
  // Rows of 15 pixel bytes and one padding byte: a stride of 15 would shift the top row.
  file.pixels = {
      0,  0,  0,  255, 255, 255, 7, 8, 9,   10, 20,  30, 1,   2, 3, 0xEE,  // bottom row
      50, 60, 70, 80,  90,  100, 0, 0, 255, 0,  255, 0,  255, 0, 0, 0xEE,  // top row
  };
  Picture expected{5,
                   2,
                   {{70, 60, 50},
                    {100, 90, 80},
                    {255, 0, 0},
                    {0, 255, 0},
                    {0, 0, 255},
                    {0, 0, 0},
                    {255, 255, 255},
                    {9, 8, 7},
                    {30, 20, 10},
                    {3, 2, 1}}};
  for (int16_t kind = 1; kind < 4; ++kind) {
    SCOPED_TRACE(kind);
    const uint32_t background = SetModeAndFill(kind);
    file.Write("rgb.bmp");
    std::string name = "rgb.bmp";
    imaging::LoadBmp(name, 30, 40);
    EXPECT_TRUE(PageShows(expected, 30, 40, kind, Source::kTrueColour, background));
  }
  // The black pixel in the 32-bit mode: 20h on top, zero below.
  EXPECT_EQ(ReadScreen().at(30, 41), 0x20000000u);
}

TEST_F(ReaderRules, TwentyFourBitRowsSkipOneTwoOrThreeBytesOfPadding) {
  // Widths of 1, 2 and 3 pixels leave 3 + 1, 6 + 2 and 9 + 3 bytes per row; three rows, so
  // a stride off by any amount moves the upper rows. The padding bytes are EEh.
  for (uint32_t width : {1u, 2u, 3u}) {
    SCOPED_TRACE(width);
    BmpFile file;
    file.bits = 24;
    file.width = width;
    file.height = 3;
    Picture expected{static_cast<int>(width), 3, {}};
    expected.pixels.resize(3 * width);
    for (int j = 0; j < 3; ++j) {
      for (uint32_t x = 0; x < width; ++x) {
        const Rgb c{static_cast<uint8_t>(200 - 40 * x - j), static_cast<uint8_t>(20 + 70 * j),
                    static_cast<uint8_t>(10 + 30 * x)};
        expected.pixels[j * width + x] = c;
      }
    }
    for (int row = 2; row >= 0; --row) {  // the bottom row first
      for (uint32_t x = 0; x < width; ++x) {
        const Rgb c = expected.at(static_cast<int>(x), row);
        file.pixels.insert(file.pixels.end(), {c.b, c.g, c.r});
      }
      while (file.pixels.size() % 4 != 0) file.pixels.push_back(0xEE);
    }
    const uint32_t background = SetModeAndFill(3);
    file.Write("rgb.bmp");
    std::string name = "rgb.bmp";
    imaging::LoadBmp(name, 7, 9);
    EXPECT_TRUE(PageShows(expected, 7, 9, 3, Source::kTrueColour, background));
  }
}

TEST_F(ReaderRules, TwentyFourBitInThePaletteModeDrawsNothing) {
  WatchHost host;
  platform::SetHost(&host);
  const uint32_t background = SetModeAndFill(0);
  const std::vector<uint8_t> dac_before(platform::DacRegisters(), platform::DacRegisters() + 768);
  BmpFile file;
  file.bits = 24;
  file.width = 2;
  file.height = 2;
  file.pixels = Bytes(16, 0xFF);
  file.Write("rgb.bmp");
  std::string name = "rgb.bmp";
  imaging::LoadBmp(name, 0, 0);
  const Screen screen = ReadScreen();
  for (uint32_t pixel : screen.pixels) ASSERT_EQ(pixel, background);
  EXPECT_EQ(std::vector<uint8_t>(platform::DacRegisters(), platform::DacRegisters() + 768),
            dac_before);
  EXPECT_EQ(platform::FreeFile(), 1);  // closed again
  // The terminal says why, once; the program goes on without a failure.
  ASSERT_EQ(host.notices.size(), 1u);
  EXPECT_EQ(host.notices[0].rfind("rgb.bmp: a 24-bit picture draws nothing in an 8-bit mode", 0),
            0u)
      << host.notices[0];
  EXPECT_EQ(platform::RecordedFailure().exit_code, 0);
  // In a mode that can show it, nothing is said.
  SetModeAndFill(3);
  imaging::LoadBmp(name, 0, 0);
  EXPECT_EQ(host.notices.size(), 1u);
}

TEST_F(ReaderRules, AMissingFileKeepsTheScreensWordsAndTheTerminalSaysItIsMissing) {
  for (const bool exists : {false, true}) {
    SCOPED_TRACE(exists ? "an empty file" : "no file");
    WatchHost host;
    platform::SetHost(&host);
    platform::ResetMachine(platform::SvgaProfile());
    svga::ResetGraphics();
    SetModeAndFill(0);
    if (exists) WriteFileBytes("gone.bmp", Bytes());
    EXPECT_TRUE(LoadEnds("gone.bmp"));
    EXPECT_TRUE(ShowsMessage(host.screen_at_wait, "Unknown type.", 0));
    const platform::ProgramEnd& end = platform::RecordedFailure();
    EXPECT_EQ(end.message, "Unknown type.");
    EXPECT_EQ(end.file, "gone.bmp");
    EXPECT_EQ(end.reason, exists ? "" : "no such file");
    EXPECT_EQ(std::filesystem::exists("gone.bmp"), exists);  // nothing was created
    platform::SetHost(nullptr);
  }
}

TEST_F(ReaderRules, OneBitDrawsWholeRunsOfSixteenFromThePaddedRow) {
  BmpFile file;
  file.bits = 1;
  file.width = 20;
  file.height = 1;
  file.pixel_offset = 62;
  AddEntry(file.table, Rgb{255, 0, 0});  // the file's colours are ignored
  AddEntry(file.table, Rgb{0, 0, 255});
  // One row of 4 bytes. Pixels 20..31 are padding: bits 0101 then 1000 0000.
  file.pixels = {0xF0, 0x0F, 0xA5, 0x80};
  const std::string bits = "11110000000011111010010110000000";
  for (int16_t kind = 0; kind < 4; ++kind) {
    SCOPED_TRACE(kind);
    const uint32_t background = SetModeAndFill(kind);
    file.Write("mono.bmp");
    std::string name = "mono.bmp";
    imaging::LoadBmp(name, 100, 50);
    const Screen screen = ReadScreen();
    for (int i = 0; i < 32; ++i) {
      const Rgb c = bits[i] == '1' ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
      EXPECT_TRUE(Shows(screen.at(100 + i, 50), c, kind, Source::kMono)) << "column " << i;
    }
    EXPECT_EQ(screen.at(99, 50), background);
    EXPECT_EQ(screen.at(132, 50), background);
    EXPECT_EQ(screen.at(100, 49), background);
    EXPECT_EQ(screen.at(100, 51), background);
  }
}

TEST_F(ReaderRules, OneBitIgnoresTheColourKey) {
  SetModeAndFill(0);
  core::SetTransparentColor(0);
  BmpFile file;
  file.bits = 1;
  file.width = 8;
  file.height = 1;
  file.pixels = {0x0F, 0, 0, 0};
  file.Write("mono.bmp");
  std::string name = "mono.bmp";
  imaging::LoadBmp(name, 0, 0);
  EXPECT_EQ(ReadScreen().at(0, 0), 0u);  // black drawn although it is the key
  EXPECT_EQ(ReadScreen().at(4, 0), 15u);
}

TEST_F(ReaderRules, FourBitChangesOnlySixteenRegistersAndDrawsNibbles) {
  const uint32_t background = SetModeAndFill(0);
  const std::vector<uint8_t> dac_before(platform::DacRegisters(), platform::DacRegisters() + 768);
  BmpFile file;
  file.bits = 4;
  file.width = 3;
  file.height = 1;
  file.pixel_offset = 54 + 64;
  for (int i = 0; i < 16; ++i) {
    AddEntry(file.table, Rgb{static_cast<uint8_t>(16 * i), 40, static_cast<uint8_t>(255 - 16 * i)});
  }
  file.pixels = {0xF2, 0x90, 0, 0};  // pixels 15, 2, 9; the last nibble is not drawn
  file.Write("four.bmp");
  std::string name = "four.bmp";
  imaging::LoadBmp(name, 0, 0);
  const Screen screen = ReadScreen();
  EXPECT_EQ(screen.at(0, 0), 15u);
  EXPECT_EQ(screen.at(1, 0), 2u);
  EXPECT_EQ(screen.at(2, 0), 9u);
  EXPECT_EQ(screen.at(3, 0), background);
  const uint8_t* dac = platform::DacRegisters();
  EXPECT_EQ(dac[3 * 15], (240 & 0xF8) / 4);
  EXPECT_EQ(dac[3 * 15 + 2], (15 & 0xF8) / 4);
  EXPECT_TRUE(std::equal(dac + 48, dac + 768, dac_before.begin() + 48));
}

TEST_F(ReaderRules, ShortTableWithEightBitsReadsTheRestFromThePixelData) {
  BmpFile file;
  file.width = 2;
  file.height = 1;
  file.colours_used = 16;
  file.pixel_offset = 54 + 64;  // a 16-entry table, then the pixel data
  for (int i = 0; i < 16; ++i) AddEntry(file.table, Rgb{1, 2, 3});
  // The pixel data doubles as table entry 16: blue 10h, green 20h, red 80h, reserved 10h.
  file.pixels = {0x10, 0x20, 0x80, 0x10};
  {
    SetModeAndFill(0);
    file.Write("short.bmp");
    std::string name = "short.bmp";
    imaging::LoadBmp(name, 0, 0);
    const uint8_t* dac = platform::DacRegisters();
    EXPECT_EQ(dac[3 * 16], 0x80 / 4);
    EXPECT_EQ(dac[3 * 16 + 1], 0x20 / 4);
    EXPECT_EQ(dac[3 * 16 + 2], 0x10 / 4);
    EXPECT_EQ(ReadScreen().at(0, 0), 16u);
  }
  {
    SetModeAndFill(3);
    file.Write("short.bmp");
    std::string name = "short.bmp";
    imaging::LoadBmp(name, 0, 0);
    // The whole entry is the pixel, reserved byte and all.
    EXPECT_EQ(ReadScreen().at(0, 0), 0x10802010u);
    // Index 32 lies past the end of the file, which reads as zeros.
    EXPECT_EQ(ReadScreen().at(1, 0), 0u);
  }
}

TEST_F(ReaderRules, StrideComesFromTheFileLength) {
  // Two 4-pixel rows followed by 16 extra bytes: the stride is 24 bytes / 2 rows = 12, so
  // the top row is read 12 bytes on, from the extra bytes.
  BmpFile file;
  file.width = 4;
  file.height = 2;
  file.pixel_offset = 54 + 1024;
  file.table.resize(1024, 0);
  file.pixels = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6};
  SetModeAndFill(0);
  file.Write("odd.bmp");
  std::string name = "odd.bmp";
  imaging::LoadBmp(name, 0, 0);
  const Screen screen = ReadScreen();
  EXPECT_EQ(screen.at(0, 1), 1u);  // bottom row from the pixel-data offset
  EXPECT_EQ(screen.at(0, 0), 4u);  // top row from offset + 12
}

TEST_F(ReaderRules, HeightBelowOneDrawsNothing) {
  for (uint32_t height : {0u, 0xFFFFFFC0u /* -64, top-down */, 0x10000u /* low half 0 */}) {
    SCOPED_TRACE(height);
    const uint32_t background = SetModeAndFill(0);
    BmpFile file = SmallEightBit();
    file.height = height;
    file.Write("pic.bmp");
    std::string name = "pic.bmp";
    imaging::LoadBmp(name, 0, 0);
    for (uint32_t pixel : ReadScreen().pixels) ASSERT_EQ(pixel, background);
    // The colour table is loaded before the rows are looked at.
    EXPECT_EQ(platform::DacRegisters()[0], 62);
  }
}

TEST_F(ReaderRules, PositionsOffTheScreenDrawOnlyTheVisibleRows) {
  // A 2 x 30 picture whose row j holds index j + 1, drawn at y = -10 and at the bottom.
  BmpFile file;
  file.width = 2;
  file.height = 30;
  file.pixel_offset = 54 + 1024;
  file.table.resize(1024, 0);
  for (int r = 0; r < 30; ++r) {
    const uint8_t index = static_cast<uint8_t>(30 - r);  // file row r is image row 29 - r
    file.pixels.insert(file.pixels.end(), {index, index, 0, 0});
  }
  struct Case {
    int16_t x, y;
  };
  for (const Case c : {Case{0, -10}, Case{319, 185}, Case{-1, 0}}) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    const uint32_t background = SetModeAndFill(0);
    file.Write("tall.bmp");
    std::string name = "tall.bmp";
    imaging::LoadBmp(name, c.x, c.y);
    const Screen screen = ReadScreen();
    for (int sy = 0; sy < 200; ++sy) {
      for (int sx = 0; sx < 320; ++sx) {
        const int j = sy - c.y, k = sx - c.x;
        const uint32_t want = (j >= 0 && j < 30 && k >= 0 && k < 2) ? j + 1 : background;
        ASSERT_EQ(screen.at(sx, sy), want) << sx << "," << sy;
      }
    }
  }
}

TEST_F(ReaderRules, NameRules) {
  struct Case {
    std::string given;   // the caller's name
    std::string after;   // the caller's variable afterwards
    std::string opened;  // the file that must be drawn
  };
  const Case cases[] = {
      {"pic", "pic.bmp", "pic.bmp"},
      {"pic   ", "pic.bmp", "pic.bmp"},
      {"a.b", "a.b", "a.b"},
      {"pic.bmp", "pic.bmp", "pic.bmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    SetModeAndFill(0);
    SmallEightBit().Write(c.opened);
    std::string name = c.given;
    imaging::LoadBmp(name, 0, 0);
    EXPECT_EQ(name, c.after);
    EXPECT_EQ(ReadScreen().at(0, 0), 1u);
    std::filesystem::remove(c.opened);
  }
}

TEST_F(ReaderRules, EmptyNameDoesNothing) {
  const uint32_t background = SetModeAndFill(0);
  SmallEightBit().Write(".bmp");
  std::string name;
  imaging::LoadBmp(name, 0, 0);
  EXPECT_EQ(name, "");
  EXPECT_EQ(ReadScreen().at(0, 0), background);
  EXPECT_EQ(platform::DacRegisters()[0], 0);  // the default black, not the file's table
}

TEST_F(ReaderRules, FatalPathEndsOnAHeadlessHostWithNoInputLeft) {
  SetModeAndFill(0);
  BmpFile file = SmallEightBit();
  file.bits = 16;
  file.Write("bad.bmp");
  EXPECT_TRUE(LoadEnds("bad.bmp"));
}

}  // namespace
}  // namespace bmp_test
