// The dump of the display: 8 bits with the DAC palette, 24 bits for direct-colour modes,
// the text screen in the ROM font; and the screenshot names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/detail/display_image.h"
#include "platform/console.h"
#include "platform/interrupts.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "platform/rom_fonts.h"
#include "platform/video_memory.h"
#include "tests/host/vbe_modes.h"
#include "tests/support/temp_folder.h"

namespace host {
namespace {

// A BMP file as written, read back field by field.
struct Bmp {
  // The whole file as read; the offsets in the methods below count from its first byte.
  std::vector<uint8_t> bytes;
  // Little-endian. The top byte is widened to unsigned before its shift, as a set high bit would
  // not fit a signed int. There is no bounds check, so at + 3 must lie inside the file.
  uint32_t U32(size_t at) const {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
  }
  uint16_t U16(size_t at) const { return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8); }
  int32_t Width() const { return static_cast<int32_t>(U32(18)); }
  int32_t Height() const { return static_cast<int32_t>(U32(22)); }
  int Bits() const { return U16(28); }
  // Rounds the row's bytes up to a multiple of four: 3 pixels of 24 bits take 9 bytes and are
  // stored as 12.
  size_t Stride() const { return ((Width() * Bits() / 8) + 3) & ~size_t{3}; }
  // The bytes of pixel (x, y), y from the top.
  const uint8_t* Pixel(int x, int y) const {
    // Offset 10 holds where the pixels start. Rows are stored bottom up, so with a height of 200,
    // y = 199 is the first row in the file and y = 0 the last.
    return &bytes[U32(10) + (Height() - 1 - y) * Stride() + x * Bits() / 8];
  }
  // Blue, green, red of palette entry i.
  const uint8_t* Palette(int i) const { return &bytes[54 + 4 * i]; }
};

// A file that cannot be opened gives empty bytes, and then no field may be read.
Bmp ReadBmp(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  Bmp bmp;
  bmp.bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return bmp;
}

// The index is written once, then the three components in the order red, green, blue; each is a
// 6-bit value from 0 to 63.
void SetDac(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  platform::OutPort(0x3c8, index);
  platform::OutPort(0x3c9, red);
  platform::OutPort(0x3c9, green);
  platform::OutPort(0x3c9, blue);
}

class DumpTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::ResetMachine(platform::SvgaProfile()); }

  // Takes the display through a real file, so capture, writer and file layout are checked
  // together. The check on writing is an EXPECT because an ASSERT cannot stand in a function that
  // returns a value.
  Bmp Dump() {
    const std::string path = (dir_ / "dump.bmp").string();
    EXPECT_TRUE(WriteBmp(path, CaptureDisplay()));
    return ReadBmp(path);
  }

  // Must stay declared before dir_, which is initialised from it.
  test_support::TempFolder folder_{"kardo-dump"};
  const std::filesystem::path dir_ = folder_.path();
};

TEST_F(DumpTest, An8BitModeGivesTheVisiblePageWithTheDacPalette) {
  SetVbeMode(FindMode(320, 200, 8));
  SetDac(5, 10, 30, 63);
  SetDac(255, 1, 50, 0);
  uint8_t* window = platform::Window();
  window[0] = 5;          // top left
  window[319] = 255;      // top right
  window[199 * 320] = 5;  // bottom left
  const Bmp bmp = Dump();
  // Stops the test before the reads below run past the end of a short file: 1078 is 54 bytes of
  // headers and 256 palette entries of 4 bytes.
  ASSERT_GE(bmp.bytes.size(), 1078u);
  EXPECT_EQ(bmp.bytes[0], 'B');
  EXPECT_EQ(bmp.bytes[1], 'M');
  EXPECT_EQ(bmp.Width(), 320);
  EXPECT_EQ(bmp.Height(), 200);
  EXPECT_EQ(bmp.Bits(), 8);
  EXPECT_EQ(bmp.U32(10), 1078u);
  EXPECT_EQ(bmp.U32(2), 1078u + 320 * 200);
  EXPECT_EQ(bmp.bytes.size(), 1078u + 320 * 200);
  const uint8_t* entry = bmp.Palette(5);
  // The 6-bit components are stretched to the full 8-bit range; a plain shift by two would give
  // 252, 120 and 40 here.
  EXPECT_EQ(entry[0], 255);  // blue 63
  EXPECT_EQ(entry[1], 122);  // green 30
  EXPECT_EQ(entry[2], 41);   // red 10
  EXPECT_EQ(bmp.Palette(255)[1], 203);
  EXPECT_EQ(bmp.Palette(255)[2], 4);
  EXPECT_EQ(*bmp.Pixel(0, 0), 5);
  EXPECT_EQ(*bmp.Pixel(319, 0), 255);
  EXPECT_EQ(*bmp.Pixel(0, 199), 5);
  EXPECT_EQ(*bmp.Pixel(1, 0), 0);
}

TEST_F(DumpTest, TheDumpFollowsTheDisplayStart) {
  SetVbeMode(FindMode(320, 200, 8));
  uint8_t* window = platform::Window();
  window[200 * 320 + 3] = 9;  // column 3 of the first line of the second page
  platform::Registers in, out;
  in.ax = static_cast<int16_t>(0x4f07);
  in.bx = 0;
  in.cx = 0;
  in.dx = 200;
  platform::CallInterrupt(0x10, in, out);
  const Bmp bmp = Dump();
  EXPECT_EQ(*bmp.Pixel(3, 0), 9);
  EXPECT_EQ(*bmp.Pixel(3, 199), 0);
}

TEST_F(DumpTest, A16BitModeGives24BitPixels) {
  SetVbeMode(FindMode(640, 480, 16));
  uint8_t* window = platform::Window();
  // A line is 1280 bytes, two to a pixel, low byte first. The furthest pixel put here, (639, 1),
  // lands at bytes 2558 and 2559.
  auto put = [window](int x, int y, uint16_t p) {
    window[y * 1280 + 2 * x] = static_cast<uint8_t>(p);
    window[y * 1280 + 2 * x + 1] = static_cast<uint8_t>(p >> 8);
  };
  put(0, 0, 0xffff);                             // white
  put(1, 0, 0x001f);                             // blue only
  put(639, 1, static_cast<uint16_t>(10 << 5));   // green 10 of 63
  put(2, 0, 0xf800);                             // red only
  const Bmp bmp = Dump();
  EXPECT_EQ(bmp.Width(), 640);
  EXPECT_EQ(bmp.Height(), 480);
  EXPECT_EQ(bmp.Bits(), 24);
  // 24-bit files carry no palette, so the pixels follow the headers directly.
  EXPECT_EQ(bmp.U32(10), 54u);
  EXPECT_EQ(bmp.bytes.size(), 54u + 640 * 3 * 480);
  // Direct colours are only shifted up, with zeros in the low bits: 31 becomes F8h in blue and
  // red, 63 becomes FCh in green. Green 10 below becomes 40.
  const uint8_t white[3] = {0xf8, 0xfc, 0xf8};
  EXPECT_EQ(std::memcmp(bmp.Pixel(0, 0), white, 3), 0);
  const uint8_t blue[3] = {0xf8, 0, 0};
  EXPECT_EQ(std::memcmp(bmp.Pixel(1, 0), blue, 3), 0);
  const uint8_t red[3] = {0, 0, 0xf8};
  EXPECT_EQ(std::memcmp(bmp.Pixel(2, 0), red, 3), 0);
  const uint8_t green[3] = {0, 40, 0};
  EXPECT_EQ(std::memcmp(bmp.Pixel(639, 1), green, 3), 0);
}

TEST_F(DumpTest, A15BitModeUsesFiveBitsForGreen) {
  SetVbeMode(FindMode(640, 480, 15));
  uint8_t* window = platform::Window();
  window[0] = 0xff;
  window[1] = 0x7f;  // 7FFFh, white
  window[2] = 0xe0;
  window[3] = 0x03;  // 03E0h, green only
  const Bmp bmp = Dump();
  EXPECT_EQ(bmp.Bits(), 24);
  const uint8_t white[3] = {0xf8, 0xf8, 0xf8};
  EXPECT_EQ(std::memcmp(bmp.Pixel(0, 0), white, 3), 0);
  // Read as a 16-bit mode's 5-6-5 pixel, 03E0h would give green 31 of 63 and so 124, not F8h.
  const uint8_t green[3] = {0, 0xf8, 0};
  EXPECT_EQ(std::memcmp(bmp.Pixel(1, 0), green, 3), 0);
}

TEST_F(DumpTest, A32BitModeKeepsTheLowThreeBytes) {
  SetVbeMode(FindMode(640, 480, 32));
  uint8_t* window = platform::Window();
  const uint8_t pixel[4] = {0x12, 0x34, 0x56, 0x78};  // 78563412h: the top byte is dropped
  std::memcpy(window + 4 * 5, pixel, 4);
  const Bmp bmp = Dump();
  EXPECT_EQ(bmp.Bits(), 24);
  EXPECT_EQ(std::memcmp(bmp.Pixel(5, 0), pixel, 3), 0);
}

TEST_F(DumpTest, AnOddWidthPadsRowsToFourBytes) {
  DisplayImage image;
  image.width = 3;
  image.height = 2;
  image.bits = 24;
  // Rows are packed here, 9 bytes each with the top one first; the padding and the reversed order
  // come from WriteBmp.
  image.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  const std::string path = (dir_ / "odd.bmp").string();
  ASSERT_TRUE(WriteBmp(path, image));
  const Bmp bmp = ReadBmp(path);
  EXPECT_EQ(bmp.bytes.size(), 54u + 12 * 2);
  // The image size field counts the padding too: two rows of 12 bytes.
  EXPECT_EQ(bmp.U32(34), 24u);
  EXPECT_EQ(bmp.Pixel(0, 0)[0], 1);   // the top row is stored last
  EXPECT_EQ(bmp.Pixel(2, 1)[2], 18);
}

TEST_F(DumpTest, TheTextScreenIsDrawnInTheRomFont) {
  platform::SelectTextScreen();
  platform::PrintLine("Hi");
  const Bmp bmp = Dump();
  EXPECT_EQ(bmp.Width(), 640);
  EXPECT_EQ(bmp.Height(), 400);
  EXPECT_EQ(bmp.Bits(), 8);
  // Light grey text on black, in the text colours.
  EXPECT_EQ(bmp.Palette(7)[0], 170);
  EXPECT_EQ(bmp.Palette(0)[0], 0);
  EXPECT_EQ(bmp.Palette(15)[1], 255);
  EXPECT_EQ(bmp.Palette(1)[0], 170);  // blue
  EXPECT_EQ(bmp.Palette(6)[1], 85);   // brown
  const platform::TextScreen& text = platform::Text();
  // The row is searched for, so the test does not depend on where the text screen puts a printed
  // line.
  int row = -1;
  for (int r = 0; r < 25; ++r)
    if (text.cells[r][0] == 'H' && text.cells[r][1] == 'i') row = r;
  ASSERT_GE(row, 0);
  const uint8_t* font = platform::RomFont8x16();
  int lit = 0;
  for (int line = 0; line < 16; ++line) {
    for (int x = 0; x < 16; ++x) {
      // The font holds 16 bytes a character, one for each line from the top, so 'H' (72) starts at
      // byte 1152. The highest bit is the leftmost pixel.
      const uint8_t glyph = font[static_cast<uint8_t>(x < 8 ? 'H' : 'i') * 16 + line];
      const bool set = glyph & (0x80 >> (x % 8));
      EXPECT_EQ(*bmp.Pixel(x, row * 16 + line), set ? 7 : 0) << x << "," << line;
      lit += set;
    }
  }
  // Without this, a font of blank glyphs would match a blank screen and pass the loop.
  EXPECT_GT(lit, 20);
}

TEST_F(DumpTest, ScreenshotsTakeTheNextFreeNameAndNeverOverwrite) {
  const std::string dir = dir_.string();
  // Asking for the name does not take it: the save that follows gets the same one.
  EXPECT_EQ(NextScreenshotName(dir), "kardo0000.bmp");
  EXPECT_EQ(SaveScreenshot(dir), "kardo0000.bmp");
  {
    // The inner block closes the stream, so the four bytes are on disk before the next save and
    // the size check.
    std::ofstream keep(dir_ / "kardo0001.bmp");
    keep << "keep";
  }
  EXPECT_EQ(SaveScreenshot(dir), "kardo0002.bmp");
  EXPECT_EQ(std::filesystem::file_size(dir_ / "kardo0001.bmp"), 4u);
  EXPECT_EQ(ReadBmp((dir_ / "kardo0002.bmp").string()).Width(), 640);
  // A gap left by a deleted screenshot is filled first.
  std::filesystem::remove(dir_ / "kardo0000.bmp");
  EXPECT_EQ(SaveScreenshot(dir), "kardo0000.bmp");
}

TEST_F(DumpTest, ExclusiveWritesLeaveAnExistingFileAlone) {
  const std::string path = (dir_ / "taken.bmp").string();
  {
    std::ofstream taken(path);
    taken << "mine";
  }
  // With the last argument true, an existing path makes the write fail; the size shows that the
  // four bytes of "mine" were not replaced.
  EXPECT_FALSE(WriteBmp(path, CaptureDisplay(), true));
  EXPECT_EQ(std::filesystem::file_size(path), 4u);
}

}  // namespace
}  // namespace host
