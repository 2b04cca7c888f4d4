// The screenshot writer: header fields, pixel conversions, the palette from the DAC, the
// name rules, cutting a longer file, and files that an independent reader agrees with.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/core.h"
#include "imaging/imaging.h"
#include "platform/ports.h"
#include "platform/vbe.h"
#include "svga/svga.h"
#include "tests/support/picture_files.h"
#include "tests/svga/svga_fixture.h"

namespace {

using platform::ModeEntry;
using svga_test::Adapter;
using svga_test::Mode;

// A file that cannot be opened gives an empty vector, so a missing picture shows up as a size
// mismatch in the tests. Binary mode keeps every byte as written.
std::vector<uint8_t> ReadAll(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Low byte first, as BMP headers store numbers: bytes 36 04 give 0x0436, which is 1078. The call
// to at() throws past the end, so a header cut short fails the test instead of reading stray
// memory.
uint32_t Le16(const std::vector<uint8_t>& b, size_t at) { return b.at(at) | (b.at(at + 1) << 8); }
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return Le16(b, at) | (Le16(b, at + 2) << 16);
}

class Screenshot : public svga_test::SvgaTest {
 protected:
  // Boots an adapter with just this mode and sets it.
  void SetOnly(const ModeEntry& mode, int16_t depth) {
    // The table holds a single mode, and booting resets the machine, the graphics state and the
    // readers before that mode is set. The check on the mode number then proves that the picture
    // comes from the intended mode.
    Boot(Adapter({mode}));
    const int16_t width = static_cast<int16_t>(mode.width);
    const int16_t height = static_cast<int16_t>(mode.height);
    svga::SetVesaMode(width, height, depth);
    ASSERT_EQ(platform::Display().mode, mode.number);
  }
  std::vector<uint8_t> Save(const std::string& name) {
    // SaveScreenBmp can change the string it is given, so it gets a copy. The file is read back
    // under the original name, so callers must pass one that already has its extension: "shot"
    // would be written as "shot.bmp" and read back as nothing.
    std::string n = name;
    svga::SaveScreenBmp(n);
    return ReadAll(name);
  }
};

// One screen mode and the header values its file must carry. Direct-colour modes of 15, 16 and 32
// bits are all expected as 24-bit files, while an 8-bit mode keeps 8 bits and a palette.
struct HeaderCase {
  const char* name;
  ModeEntry mode;
  int16_t depth;
  // The pixel data starts after 14 + 40 = 54 header bytes. With a palette, 256 entries of 4 bytes
  // come first, giving 54 + 1024 = 1078.
  uint32_t bits, data_offset, data_size;
};
// GoogleTest finds this by overload lookup and prints the case's name on failure, rather than a
// dump of the struct's bytes.
void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

class Headers : public Screenshot, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(Headers, DescribeThePicture) {
  const HeaderCase& c = GetParam();
  SetOnly(c.mode, c.depth);
  const std::vector<uint8_t> file = Save("head.bmp");
  // This must be an ASSERT, because the lines below index the vector directly and would read past
  // the end of a short file.
  ASSERT_EQ(file.size(), c.data_offset + c.data_size);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(Le32(file, 2), c.data_offset + c.data_size);
  EXPECT_EQ(Le32(file, 6), 0u);
  EXPECT_EQ(Le32(file, 10), c.data_offset);
  EXPECT_EQ(Le32(file, 14), 40u);
  EXPECT_EQ(Le32(file, 18), c.mode.width);
  // A positive height tells BMP readers that the bottom row is stored first, the order the pixel
  // tests rely on.
  EXPECT_EQ(Le32(file, 22), c.mode.height);
  EXPECT_EQ(Le16(file, 26), 1u);
  EXPECT_EQ(Le16(file, 28), c.bits);
  EXPECT_EQ(Le32(file, 30), 0u);
  EXPECT_EQ(Le32(file, 34), c.data_size);
  // The four fields at 38, 42, 46 and 50 are the two resolutions and the two colour counts, all
  // left zero. A zero count in an 8-bit file means the full 256 entries.
  for (size_t at = 38; at < 54; at += 4) EXPECT_EQ(Le32(file, at), 0u) << at;
}

// Each width here gives a row length that is a multiple of 4, such as 3 * 640 = 1920, so the data
// size is the plain product with no padding. Odd widths are covered by the ReadBack cases.
INSTANTIATE_TEST_SUITE_P(
    Modes, Headers,
    ::testing::Values(
        HeaderCase{"M320x200x8", Mode(0x100, 320, 200, 8), 8, 8, 1078, 320 * 200},
        HeaderCase{"M640x480x15", Mode(0x110, 640, 480, 15), 15, 24, 54, 3 * 640 * 480},
        HeaderCase{"M640x480x16", Mode(0x111, 640, 480, 16), 16, 24, 54, 3 * 640 * 480},
        HeaderCase{"M800x600x32", Mode(0x115, 800, 600, 32), 32, 24, 54, 3 * 800 * 600}),
    [](const auto& info) { return std::string(info.param.name); });

struct PixelCase {
  const char* name;
  ModeEntry mode;
  int16_t depth;
  // Red sits in bits 16 and up, green in bits 8 and up, blue at the bottom. In 15- and 16-bit
  // modes each component keeps its own depth, so 16-bit white is 31, 63, 31 and not 255 three
  // times.
  int32_t bottom_left, top_left;  // colour values
  uint8_t bottom_bgr[3], top_bgr[3];
};
void PrintTo(const PixelCase& c, std::ostream* os) { *os << c.name; }

class Pixels : public Screenshot, public ::testing::WithParamInterface<PixelCase> {};

TEST_P(Pixels, ConvertToBlueGreenRedWithTheBottomRowFirst) {
  const PixelCase& c = GetParam();
  SetOnly(c.mode, c.depth);
  // The two marked pixels sit at the left end of the bottom and top rows, so a file written top
  // row first would swap the two expected colours.
  const int16_t last = static_cast<int16_t>(c.mode.height - 1);
  core::PutPixel(0, last, c.bottom_left);
  core::PutPixel(0, 0, c.top_left);
  const std::vector<uint8_t> file = Save("pix.bmp");
  const size_t row = 3u * c.mode.width;
  ASSERT_EQ(file.size(), 54 + row * c.mode.height);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(file[54 + i], c.bottom_bgr[i]) << i;
    // The top row is the last one in the file: at 640x480 it starts at 54 + 1920 * 479 = 919734.
    EXPECT_EQ(file[54 + row * last + i], c.top_bgr[i]) << i;
  }
}

// Components are shifted up and not stretched: 5 bits times 8 turns 31 into 0xF8, 6 bits times 4
// turns 63 into 0xFC. The small values 1, 2 and 3 differ from one another, so swapped components
// show up.
INSTANTIATE_TEST_SUITE_P(Kinds, Pixels,
                         ::testing::Values(PixelCase{"White16",
                                                     Mode(0x111, 640, 480, 16),
                                                     16,
                                                     (31 << 16) | (63 << 8) | 31,
                                                     (1 << 16) | (2 << 8) | 3,
                                                     {0xF8, 0xFC, 0xF8},
                                                     {3 * 8, 2 * 4, 1 * 8}},
                                           PixelCase{"White15",
                                                     Mode(0x110, 640, 480, 15),
                                                     15,
                                                     (31 << 16) | (31 << 8) | 31,
                                                     (1 << 16) | (2 << 8) | 3,
                                                     {0xF8, 0xF8, 0xF8},
                                                     {3 * 8, 2 * 8, 1 * 8}},
                                           PixelCase{"Bytes32",
                                                     Mode(0x115, 800, 600, 32),
                                                     32,
                                                     0x00FFFFFF,
                                                     0x00123456,
                                                     {0xFF, 0xFF, 0xFF},
                                                     {0x56, 0x34, 0x12}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The order of writes matters: port 0x3C8 selects the entry, then three writes to 0x3C9 fill red,
// green and blue in turn. Components are 6 bits, 0 to 63.
void SetDac(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  platform::OutPort(0x3C8, index);
  platform::OutPort(0x3C9, red);
  platform::OutPort(0x3C9, green);
  platform::OutPort(0x3C9, blue);
}

TEST_F(Screenshot, PaletteIsTheDacTimes405) {
  SetOnly(Mode(0x100, 320, 200, 8), 8);
  // The middle cases pin the rounding. 10 * 4.05 = 40.5 must become 41, 30 gives 121.5 and must
  // become 122, and 50 gives 202.5 and must become 203. Truncating, or scaling by 255 / 63, would
  // come out one lower in each.
  const struct {
    uint8_t dac, byte;
  } cases[] = {{0, 0}, {1, 4}, {10, 41}, {30, 122}, {50, 203}, {63, 255}};
  for (uint8_t i = 0; i < 6; ++i) SetDac(100 + i, cases[i].dac, cases[i].dac, cases[i].dac);
  // Three different components show the stored order, which the equal components of entries 100 to
  // 105 cannot.
  SetDac(200, 10, 30, 50);  // red, green, blue
  core::PutPixel(0, 199, 200);
  core::PutPixel(1, 199, 103);
  const std::vector<uint8_t> file = Save("pal.bmp");
  ASSERT_EQ(file.size(), 1078u + 320 * 200);
  for (int i = 0; i < 6; ++i) {
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(file[54 + 4 * (100 + i) + k], cases[i].byte) << int(cases[i].dac);
    EXPECT_EQ(file[54 + 4 * (100 + i) + 3], 0);
  }
  // Blue, green, red, 0.
  EXPECT_EQ(file[54 + 4 * 200 + 0], 203);
  EXPECT_EQ(file[54 + 4 * 200 + 1], 122);
  EXPECT_EQ(file[54 + 4 * 200 + 2], 41);
  EXPECT_EQ(file[54 + 4 * 200 + 3], 0);
  // The rows hold the palette indexes, bottom row first.
  EXPECT_EQ(file[1078], 200);
  EXPECT_EQ(file[1079], 103);
}

struct NameCase {
  const char* given;
  const char* after;  // the caller's variable afterwards, and the file written
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.given << '"'; }

class Names : public Screenshot, public ::testing::WithParamInterface<NameCase> {};

TEST_P(Names, FollowTheExtensionRule) {
  SetOnly(Mode(0x100, 320, 200, 8), 8);
  // The string must be a variable, since the final name is written back into it and checked below.
  std::string name = GetParam().given;
  svga::SaveScreenBmp(name);
  EXPECT_EQ(name, GetParam().after);
  EXPECT_EQ(std::filesystem::file_size(GetParam().after), 1078u + 320 * 200);
  // The name as given must not appear on disk next to the finished one, with or without its
  // trailing spaces.
  EXPECT_FALSE(std::filesystem::exists("shot"));
  EXPECT_FALSE(std::filesystem::exists("shot  "));
}

INSTANTIATE_TEST_SUITE_P(Rules, Names,
                         ::testing::Values(NameCase{"shot", "shot.bmp"},
                                           NameCase{"shot  ", "shot.bmp"}, NameCase{"a.b", "a.b"}));

TEST_F(Screenshot, EmptyNameWritesNothing) {
  SetOnly(Mode(0x100, 320, 200, 8), 8);
  // Counts the entries of the current folder, which belongs to this test alone, so a stray file
  // under whatever name changes the number.
  const auto count = [] {
    return std::distance(std::filesystem::directory_iterator("."),
                         std::filesystem::directory_iterator());
  };
  const auto before = count();
  std::string name;
  svga::SaveScreenBmp(name);
  EXPECT_EQ(name, "");
  EXPECT_EQ(count(), before);
  EXPECT_FALSE(std::filesystem::exists(".bmp"));
}

TEST_F(Screenshot, LongerFileIsCutToTheNewLength) {
  SetOnly(Mode(0x100, 320, 200, 8), 8);
  {
    // The inner block closes the stream, so all 200000 bytes are on disk before the save. The new
    // picture needs only 65078, and overwriting without cutting would leave the old length.
    std::ofstream old("cut.bmp", std::ios::binary);
    const std::string junk(200000, '\xAA');
    old.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  const std::vector<uint8_t> file = Save("cut.bmp");
  EXPECT_EQ(file.size(), 1078u + 320 * 200);
  EXPECT_EQ(file[0], 'B');
}

// An independent reader (Pillow) must see the screen's colours in the file.
struct ReadBackCase {
  const char* name;
  ModeEntry mode;
  int16_t depth;
};
void PrintTo(const ReadBackCase& c, std::ostream* os) { *os << c.name; }

class ReadBack : public Screenshot, public ::testing::WithParamInterface<ReadBackCase> {};

// What a screen pixel becomes in an 8-bit-per-component picture: palette modes widen the
// DAC's 6 bits, direct-colour modes leave the low bits of each component zero.
void ExpectedRgb(int16_t kind, int32_t value, int rgb[3]) {
  if (kind == 0) {
    const uint8_t* dac = platform::DacRegisters() + 3 * (value & 0xFF);
    // Integer division truncates: a DAC value of 10 gives 2550 / 63 = 40 where the file holds 41,
    // hence the tolerance of 1 in palette modes.
    for (int k = 0; k < 3; ++k) rgb[k] = dac[k] * 255 / 63;
    return;
  }
  int16_t r = 0, g = 0, b = 0;
  core::ColorToRgb(value, r, g, b);
  rgb[0] = r & 0xFF;
  rgb[1] = g & 0xFF;
  rgb[2] = b & 0xFF;
}

// A picture with every palette entry and many colours in it.
void DrawTestPicture(int16_t width, int16_t height) {
  // The mode must already be set, since its pixel kind decides whether palette indexes or packed
  // colours are drawn.
  const int16_t kind = svga::GetPixelKind();
  if (kind == 0) {
    for (int i = 0; i < 256; ++i) {
      // The mask keeps each component within 6 bits. Entry 10 becomes 10, 50 and 117 & 63 = 53.
      SetDac(static_cast<uint8_t>(i), i & 63, (i * 5) & 63, (i * 11 + 7) & 63);
    }
  }
  for (int16_t y = 0; y < height; ++y) {
    for (int16_t x = 0; x < width; ++x) {
      // As 7 is odd, the first 256 pixels of a row run through all 256 indexes. The y term shifts
      // each row against the one above, so misplaced rows are noticed.
      const int32_t colour =
          kind == 0 ? (x * 7 + y * 31) & 0xFF
                    : core::RgbToColor((x * 3) & 0xFF, (y * 50 + x) & 0xFF, (x * x + y) & 0xFF);
      core::PutPixel(x, y, colour);
    }
  }
}

TEST_P(ReadBack, PillowSeesTheScreen) {
  const ReadBackCase& c = GetParam();
  SetOnly(c.mode, c.depth);
  const int16_t kind = svga::GetPixelKind();
  const int16_t width = static_cast<int16_t>(c.mode.width);
  const int16_t height = static_cast<int16_t>(c.mode.height);
  DrawTestPicture(width, height);
  std::string name = "odd.bmp";
  svga::SaveScreenBmp(name);
  const picture_files::Picture seen = picture_files::PillowPicture("odd.bmp");
  ASSERT_EQ(seen.width, width);
  ASSERT_EQ(seen.height, height);
  for (int16_t y = 0; y < height; ++y) {
    for (int16_t x = 0; x < width; ++x) {
      const picture_files::Rgb rgb = seen.at(x, y);
      const int got[3] = {rgb.r, rgb.g, rgb.b};
      int want[3];
      // The expected colour is read from the screen, not recomputed from the drawing formula, so
      // precision lost when a pixel is stored in 15 or 16 bits does not count as an error.
      ExpectedRgb(kind, core::GetPixel(x, y), want);
      for (int k = 0; k < 3; ++k) {
        // Widening 6 bits by 4.05 and by 255 / 63 differ by less than one step.
        ASSERT_NEAR(got[k], want[k], kind == 0 ? 1 : 0) << "x " << x << " y " << y << " k " << k;
      }
    }
  }
}

// Our own reader draws the same picture back. It widens 24-bit pixels with a blank in the
// fourth byte of 32-bit pixels, and in palette modes it loads the palette into the DAC
// with the top 5 bits of each byte, so there the indexes come back exactly and the colours
// within one DAC step.
TEST_P(ReadBack, LoadBmpDrawsTheSamePicture) {
  const ReadBackCase& c = GetParam();
  SetOnly(c.mode, c.depth);
  const int16_t kind = svga::GetPixelKind();
  const int16_t width = static_cast<int16_t>(c.mode.width);
  const int16_t height = static_cast<int16_t>(c.mode.height);
  DrawTestPicture(width, height);
  std::vector<int32_t> before;
  for (int16_t y = 0; y < height; ++y) {
    for (int16_t x = 0; x < width; ++x) before.push_back(core::GetPixel(x, y));
  }
  // A copy is needed because loading the picture overwrites the live registers. 768 is 256 entries
  // of 3 components.
  const std::vector<uint8_t> dac(platform::DacRegisters(), platform::DacRegisters() + 768);
  // The save turns this into "trip.bmp" in place, and the reader is handed that changed name.
  std::string name = "trip";
  svga::SaveScreenBmp(name);
  // Without the clear, a reader that drew nothing would still pass on the pixels left from before.
  core::ClearScreen(0);
  const int16_t x0 = 0, y0 = 0;
  imaging::LoadBmp(name, x0, y0);
  // Kind 3 ignores the top byte, which the file does not carry. In the other kinds -1 has all bits
  // set, so whole values are compared.
  const int32_t mask = kind == 3 ? 0x00FFFFFF : -1;
  size_t i = 0;
  for (int16_t y = 0; y < height; ++y) {
    for (int16_t x = 0; x < width; ++x, ++i) {
      ASSERT_EQ(core::GetPixel(x, y) & mask, before[i] & mask) << "x " << x << " y " << y;
    }
  }
  if (kind == 0) {
    for (int k = 0; k < 768; ++k) ASSERT_NEAR(platform::DacRegisters()[k], dac[k], 1) << k;
  }
}

// These widths force row padding: 321 pixels take 963 bytes in 24 bits and are padded to 964, or
// 321 padded to 324 with a palette. The long-line cases have screen lines wider than the picture,
// 400 bytes for 323 one-byte pixels.
INSTANTIATE_TEST_SUITE_P(
    OddWidths, ReadBack,
    ::testing::Values(ReadBackCase{"Palette", Mode(0x120, 321, 7, 8), 8},
                      ReadBackCase{"Bits15", Mode(0x121, 321, 7, 15), 15},
                      ReadBackCase{"Bits16", Mode(0x122, 321, 7, 16), 16},
                      ReadBackCase{"Bits32", Mode(0x123, 321, 7, 32), 32},
                      ReadBackCase{"PaletteLongScanLines", Mode(0x124, 323, 5, 8, 4, 400), 8},
                      ReadBackCase{"Bits16LongScanLines", Mode(0x125, 323, 5, 16, 6, 1024), 16}),
    [](const auto& info) { return std::string(info.param.name); });

// A screen line takes 1024 bytes here, though 323 pixels of 2 bytes use only 646. The file must
// follow the visible width: 969 bytes padded to 972, times 5 rows, is 4860 bytes of data.
TEST_F(Screenshot, LongScanLinesGivePaddedRowsOfTheVisiblePixels) {
  SetOnly(Mode(0x125, 323, 5, 16, 6, 1024), 16);
  const std::vector<uint8_t> file = Save("long.bmp");
  const uint32_t row = (3 * 323 + 3) & ~3u;  // 972
  EXPECT_EQ(Le32(file, 34), row * 5);
  EXPECT_EQ(file.size(), 54 + row * 5);
}

}  // namespace
