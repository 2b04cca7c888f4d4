// Colour values, pixels, runs, boxes, lines and circles.
#include <set>
#include <utility>
#include <vector>

#include "core/pixel_form.h"
#include "core_test_support.h"

namespace {

using namespace core_test;
using core::GetVideoState;
using Points = std::set<std::pair<int, int>>;

// The points of page 0 of the 320 x 200 x 8 mode that are not 0, relative to (ox, oy).
Points Drawn(int ox = 0, int oy = 0) {
  Points points;
  const uint8_t* memory = platform::VideoMemory();
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (memory[y * 320 + x] != 0) points.insert({x - ox, y - oy});
    }
  }
  return points;
}

// Fills of every length class (the sixteen-byte loop, the string stores and their tail)
// at every start alignment keep the pattern going from the run's first byte, and stop at
// its last.
TEST(FillBytes, KeepsThePatternToTheLastByteAtAnyLengthAndAlignment) {
  // Four different bytes, a pattern whose 16-bit halves differ although two of its bytes are
  // equal, and one repeated byte. A fill that repeats one byte or one word gives itself away on
  // the first two.
  for (const uint32_t pattern : {0x44332211u, 0x2211AA11u, 0x07070707u}) {
    for (const uint32_t n : {0u, 3u, 15u, 63u, 64u, 2047u, 2048u, 2049u, 2055u, 65535u}) {
      for (const uint32_t start : {0u, 1u, 2u, 3u, 8u}) {
        // The spare 24 bytes leave at least 16 untouched ones after the run, even at start 8, to
        // catch writes past its end.
        std::vector<uint8_t> bytes(n + 24, kUntouchedByte);
        core::pixel::FillBytes(bytes.data() + start, n, pattern);
        for (uint32_t i = 0; i < bytes.size(); ++i) {
          const bool inside = i >= start && i < start + n;
          // The pattern's phase counts from the run's first byte, not from an aligned address:
          // with 0x44332211 and start 3, byte 3 holds 0x11 and byte 4 holds 0x22.
          const uint8_t expected =
              inside ? uint8_t(pattern >> (8 * ((i - start) & 3))) : kUntouchedByte;
          ASSERT_EQ(bytes[i], expected) << std::hex << pattern << std::dec << " n " << n
                                        << " start " << start << " byte " << i;
        }
      }
    }
  }
}

TEST(ColourValues, PackAndUnpackRoundTripInRange) {
  struct Case {
    int bits;
    int32_t colour;
    uint16_t stored;
  };
  // A colour holds red, green and blue in separate bytes, each already in the mode's range.
  // 0x010203 packs to 1 << 10 | 2 << 5 | 3 = 0x0443 in 15 bits and to 1 << 11 | 2 << 5 | 3 =
  // 0x0843 in 16 bits.
  const Case cases[] = {
      {15, 0x000000, 0x0000}, {15, 0x1F1F1F, 0x7FFF}, {15, 0x010203, 0x0443},
      {15, 0x1F0000, 0x7C00}, {15, 0x001F00, 0x03E0}, {15, 0x00001F, 0x001F},
      {16, 0x000000, 0x0000}, {16, 0x1F3F1F, 0xFFFF}, {16, 0x010203, 0x0843},
      {16, 0x1F0000, 0xF800}, {16, 0x003F00, 0x07E0}, {16, 0x00001F, 0x001F},
  };
  for (const Case& c : cases) {
    Enter(64, c.bits == 15 ? k15 : k16, c.bits);
    core::PutPixel(7, 3, c.colour);
    uint16_t word;
    std::memcpy(&word, platform::VideoMemory() + 3 * 640 + 14, 2);
    EXPECT_EQ(word, c.stored) << c.bits << "-bit colour " << std::hex << c.colour;
    EXPECT_EQ(core::GetPixel(7, 3), c.colour) << c.bits << "-bit colour " << std::hex << c.colour;
  }
}

TEST(ColourValues, OutOfRangeRedLeaksIntoTheTopBitOf15BitPixels) {
  Enter(64, k15, 15);
  core::PutPixel(0, 0, 0x3F0000);  // red 63 does not fit in 5 bits
  uint16_t word;
  std::memcpy(&word, platform::VideoMemory(), 2);
  // Red is shifted without a mask, so 63 << 10 = 0xFC00 sets bit 15. Shifting back without a mask
  // gives 63 again, so GetPixel returns the colour unchanged.
  EXPECT_EQ(word, 0xFC00);
  EXPECT_EQ(core::GetPixel(0, 0), 0x3F0000);
}

TEST(ColourValues, RgbToColorReducesToTheModesPrecision) {
  struct Case {
    uint16_t mode;
    int bits;
    int16_t r, g, b;
    int32_t colour;
  };
  // Components are cut to the bits the mode keeps: in 16 bits 0x1FF counts as 0xFF and gives 0xFF
  // >> 3 = 0x1F, 0x104 counts as 4 and gives 4 >> 2 = 1, and 0x7F >> 3 = 0x0F. The 32-bit and
  // 8-bit modes keep all 8 bits.
  const Case cases[] = {
      {k15, 15, 255, 255, 255, 0x1F1F1F},      {k16, 16, 255, 255, 255, 0x1F3F1F},
      {k32, 32, 255, 128, 1, 0xFF8001},        {k8Packed, 8, 1, 2, 3, 0x010203},
      {k16, 16, 0x1FF, 0x104, 0x7F, 0x1F010F},  // only the low byte of each counts
  };
  for (const Case& c : cases) {
    Enter(64, c.mode, c.bits);
    EXPECT_EQ(core::RgbToColor(c.r, c.g, c.b), c.colour) << c.bits << "-bit";
  }
  Enter(64, k15, 15);
  core::PutPixel(0, 0, core::RgbToColor(255, 255, 255));
  uint16_t word;
  std::memcpy(&word, platform::VideoMemory(), 2);
  EXPECT_EQ(word, 0x7FFF);
}

TEST(ColourValues, ColorToRgbWritesOnlyTheLowBytes) {
  struct Case {
    uint16_t mode;
    int bits;
    int32_t colour;
    uint8_t r, g, b;
  };
  // Components are shifted back up with zeros below, so full red in 15 bits returns as 0xF8, not
  // 0xFF. In 16 bits 0x010203 gives 1 << 3 = 8, 2 << 2 = 8 and 3 << 3 = 0x18. The top byte of a
  // 32-bit colour is dropped.
  const Case cases[] = {{k15, 15, 0x1F1F1F, 0xF8, 0xF8, 0xF8},
                        {k16, 16, 0x1F3F1F, 0xF8, 0xFC, 0xF8},
                        {k16, 16, 0x010203, 0x08, 0x08, 0x18},
                        {k32, 32, 0x12345678, 0x34, 0x56, 0x78}};
  for (const Case& c : cases) {
    Enter(64, c.mode, c.bits);
    // The outputs start with a filled high byte and a zero low byte, so the expected result is
    // simply the two ORed together. The negative start value (0xDD00 as a word) covers a high byte
    // with its sign bit set.
    int16_t r = 0x1100, g = -0x2300, b = 0x3300;
    core::ColorToRgb(c.colour, r, g, b);
    EXPECT_EQ(uint16_t(r), 0x1100 | c.r) << c.bits;
    EXPECT_EQ(uint16_t(g), uint16_t(-0x2300) | c.g) << c.bits;
    EXPECT_EQ(uint16_t(b), 0x3300 | c.b) << c.bits;
  }
}

TEST(PutPixel, StoresAndReadsEveryPixelForm) {
  struct Case {
    uint16_t mode;
    int bits;
    int32_t colour;
    std::vector<uint8_t> stored;
  };
  // The 8-bit mode stores the low byte of the colour, 0x34. The 32-bit mode stores all four bytes,
  // lowest first, including the top one; -2 is used because -1 would read back the same as a point
  // outside the clip.
  const Case cases[] = {{k8Packed, 8, 0x1234, {0x34}},
                        {k16, 16, 0x1F3F1F, {0xFF, 0xFF}},
                        {k32, 32, 0x00ABCDEF, {0xEF, 0xCD, 0xAB, 0x00}},
                        {k32, 32, -2, {0xFE, 0xFF, 0xFF, 0xFF}}};
  for (const Case& c : cases) {
    Enter(64, c.mode, c.bits);
    core::PutPixel(2, 1, c.colour);
    const size_t at = GetVideoState().BytesPerLine + 2 * c.stored.size();
    const std::vector<uint8_t> got(platform::VideoMemory() + at,
                                   platform::VideoMemory() + at + c.stored.size());
    EXPECT_EQ(got, c.stored) << c.bits << "-bit";
    const int32_t expected = c.bits == 8 ? (c.colour & 0xFF) : c.colour;
    EXPECT_EQ(core::GetPixel(2, 1), expected) << c.bits << "-bit";
  }
}

TEST(GetPixel, OutsideTheClipIsMinusOneAndACleanPageIsZero) {
  Enter(64, k8Packed, 8);
  EXPECT_EQ(core::GetPixel(-2, 10), -1);
  EXPECT_EQ(core::GetPixel(320, 10), -1);
  EXPECT_EQ(core::GetPixel(10, -1), -1);
  EXPECT_EQ(core::GetPixel(10, 200), -1);
  // A cleared pixel reads 0, so it can be told from the -1 of a point outside.
  core::ClearScreen(0);
  EXPECT_EQ(core::GetPixel(10, 10), 0);
}

// Straddling pixels only exist when a scan line is no whole number of pixels; they must
// still reach both banks and nothing beyond the window.
TEST(PutPixel, APixelStraddlingTheBankBoundaryReachesBothBanks) {
  Enter(64, kOdd16, 16);
  // With 643-byte lines, pixel 296 of line 101 starts at byte 65,535.
  int x = -1, y = -1;
  // Finds the pixel from the address rule: 101 x 643 + 2 x 296 = 65,535, so its low byte is the
  // last of bank 0 and its high byte the first of bank 1. Should the geometry change, the
  // assertion after the loop fails instead of testing an ordinary pixel.
  for (int line = 0; line < 200 && x < 0; ++line) {
    for (int col = 0; col < 320; ++col) {
      if (size_t(line) * 643 + 2 * col == 65535) {
        x = col;
        y = line;
        break;
      }
    }
  }
  ASSERT_GE(x, 0);
  core::PutPixel(int16_t(x), int16_t(y), 0x1F3F1F);
  EXPECT_EQ(platform::VideoMemory()[65535], 0xFF);
  EXPECT_EQ(platform::VideoMemory()[65536], 0xFF);
  EXPECT_EQ(core::GetPixel(int16_t(x), int16_t(y)), 0x1F3F1F);
  // Taken after the single pixel was written, so the comparison covers just the fill. Each line
  // has 643 - 640 = 3 bytes after its last pixel, which the model leaves alone and the fill must
  // too.
  Model model;
  model.Sync();
  core::FillBox(0, 0, 319, 199, 0x010203);
  for (int line = 0; line < 200; ++line) {
    // 0x0843 is the packed 16-bit form of 0x010203, the colour given to FillBox; the model takes
    // pixels, not colours.
    for (int col = 0; col < 320; ++col) model.Put(col, line, 0x0843);
  }
  EXPECT_TRUE(MatchesMachine(model));
}

// Runs compared with the per-pixel model in every pixel form, on lines that cross banks.
class Runs : public testing::TestWithParam<ModeCase> {
 protected:
  void SetUp() override { Enter(GetParam().granularity_kb, GetParam().mode, GetParam().bits); }
  // The pixel a colour should become, worked out apart from the core's own packing. In 15 bits
  // 0x112233 gives 0x11 << 10 | 2 << 5 | 0x13 = 0x4453, as green and blue keep their low 5 bits.
  // Red is not cut to its field; what rises above bit 15 is dropped when the model stores two
  // bytes.
  uint32_t Pixel(int32_t colour) {
    switch (GetParam().bits) {
      case 15:
        return ((colour >> 16 & 0x7FF) << 10) | ((colour >> 8 & 31) << 5) | (colour & 31);
      case 16:
        return ((colour >> 16 & 0x3FF) << 11) | ((colour >> 8 & 63) << 5) | (colour & 31);
      case 8:
        return colour & 0xFF;
      default:
        return uint32_t(colour);
    }
  }
};

TEST_P(Runs, ClearScreenFillsEveryPageWhole) {
  // Page 3 exists in every mode of the table: in the 32-bit one, with 256,000 bytes per page, it
  // ends at 1,024,000, still within the 1 MB.
  for (int16_t page : {0, 1, 3}) {
    core::SetActivePage(page);
    // Taken afresh for each page, with the earlier fills in it, so a clear that runs into another
    // page or into the gap after a line shows as a difference.
    Model model;
    core::ClearScreen(0x0A0B0C);
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) model.Put(x, y, Pixel(0x0A0B0C));
    }
    ASSERT_TRUE(MatchesMachine(model)) << "page " << page;
  }
}

TEST_P(Runs, HorizontalLinesAcrossTheBoundary) {
  core::SetActivePage(1);
  Model model;
  const std::vector<int> lines = CrossingLines();
  ASSERT_FALSE(lines.empty());
  for (int y : lines) {
    const int c = CrossingColumn(y);
    struct Span {
      int x1, x2;
    };
    // Across the boundary, ending just before it, starting on it, reversed, clipped.
    for (const Span& s : {Span{c - 5, c + 5}, Span{0, c - 1}, Span{c, 319}, Span{c + 3, c - 3},
                          Span{-40, c}, Span{c - 1, 900}}) {
      core::DrawHLine(int16_t(y), int16_t(s.x1), int16_t(s.x2), 0x1F2F3F + y);
      // The model walks the whole span in rising order, including columns off the page; Put drops
      // those, which is how clipped and reversed spans get their expected result.
      for (int x = std::min(s.x1, s.x2); x <= std::max(s.x1, s.x2); ++x) {
        model.Put(x, y, Pixel(0x1F2F3F + y));
      }
    }
  }
  EXPECT_TRUE(MatchesMachine(model));
}

TEST_P(Runs, FillBoxTakesCornersInAnyOrder) {
  Model model;
  core::FillBox(10, 20, 5, 15, 0x030201);
  for (int y = 15; y <= 20; ++y) {
    for (int x = 5; x <= 10; ++x) model.Put(x, y, Pixel(0x030201));
  }
  // A box across bank boundaries, partly off the page.
  core::FillBox(300, 90, 330, 130, 0x112233);
  core::FillBox(-10, 180, 40, 230, 0x332211);
  for (int y = 90; y <= 130; ++y) {
    for (int x = 300; x <= 330; ++x) model.Put(x, y, Pixel(0x112233));
  }
  for (int y = 180; y <= 230; ++y) {
    for (int x = -10; x <= 40; ++x) model.Put(x, y, Pixel(0x332211));
  }
  EXPECT_TRUE(MatchesMachine(model));
}

TEST_P(Runs, ClearScreenFillsExactlyASmallerClipRectangle) {
  core::SetActivePage(2);
  core::SetClipRect(3, 100, 317, 150);
  Model model;
  core::ClearScreen(0x070707);
  for (int y = 0; y <= 200; ++y) {
    for (int x = 0; x <= 320; ++x) model.Put(x, y, Pixel(0x070707));
  }
  EXPECT_TRUE(MatchesMachine(model));
}

// Short rows take their own path (one to three block moves); every width from 1 to 40
// pixels, in one bank and across the boundary, against the model.
TEST_P(Runs, BoxesOfEveryNarrowWidthMatchTheModel) {
  core::SetActivePage(1);
  Model model;
  const std::vector<int> lines = CrossingLines();
  ASSERT_FALSE(lines.empty());
  for (int w = 1; w <= 40; ++w) {
    // The colour changes with the width, so a box that is drawn too narrow leaves the wrong colour
    // where it overlaps the one before.
    const int32_t colour = 0x010203 * w;
    // Steps through the crossing lines in turn; when the page has just one, every width uses it.
    const int y = lines[size_t(w) % lines.size()];
    const int c = CrossingColumn(y);
    // In one bank (rows well above the crossing line) and straddling the boundary.
    const int places[2][2] = {{(w * 7) % 270, 4 + (w % 5)}, {std::max(0, c - w / 2), y - 1}};
    for (const auto& at : places) {
      const int x = at[0], top = at[1];
      core::FillBox(int16_t(x), int16_t(top), int16_t(x + w - 1), int16_t(top + 2), colour);
      for (int row = top; row <= top + 2; ++row) {
        for (int col = x; col < x + w; ++col) model.Put(col, row, Pixel(colour));
      }
    }
  }
  EXPECT_TRUE(MatchesMachine(model));
}

INSTANTIATE_TEST_SUITE_P(Core, Runs, testing::ValuesIn(AllModes()), CaseName);

TEST(SetClipRect, KeepsToThePageAndNeverReorders) {
  struct Case {
    int16_t x1, y1, x2, y2;
    int16_t left, top, right, bottom;
  };
  // Left and top below 0 become 0, and right and bottom beyond the page become its size. In the
  // second row of cases -1 and -7 also become the full 320 and 200. 50, 60, 10, 10 is stored as
  // given, with right left of left, and makes an empty clip.
  const Case cases[] = {
      {-5, -5, 999, 999, 0, 0, 320, 200}, {10, 20, 100, 150, 10, 20, 100, 150},
      {10, 20, -1, -7, 10, 20, 320, 200}, {50, 60, 10, 10, 50, 60, 10, 10},
      {0, 0, 320, 200, 0, 0, 320, 200},   {0, 0, 319, 199, 0, 0, 319, 199},
  };
  Enter(64, k8Packed, 8);
  for (const Case& c : cases) {
    core::SetClipRect(c.x1, c.y1, c.x2, c.y2);
    const auto& v = GetVideoState();
    EXPECT_EQ(v.ClipLeft, c.left);
    EXPECT_EQ(v.ClipTop, c.top);
    EXPECT_EQ(v.ClipRight, c.right);
    EXPECT_EQ(v.ClipBottom, c.bottom);
  }
}

TEST(SetClipRect, EveryPrimitiveStaysInside) {
  Enter(64, k8Packed, 8);
  core::SetClipRect(100, 50, 110, 60);
  // Fills the clip with the same colour that the later shapes use, so the expected set is exactly
  // the 10 x 10 rectangle and any point outside it comes from a shape that escaped. Each shape
  // reaches beyond the clip on purpose.
  core::ClearScreen(1);
  core::DrawLine(0, 55, 319, 55, 1, -1);
  core::DrawCircle(105, 55, 30, 1);
  core::FillCircle(105, 55, 30, 1);
  core::DrawBox(90, 40, 120, 70, 1);
  core::PutPixel(99, 55, 1);
  core::PutPixel(110, 55, 1);
  // ClearScreen respects the clip, so it must be opened to the whole page before the clear below
  // can wipe everything.
  core::SetClipRect(0, 0, 320, 200);
  Points expected;
  for (int y = 50; y < 60; ++y) {
    for (int x = 100; x < 110; ++x) expected.insert({x, y});
  }
  EXPECT_EQ(Drawn(), expected);
  // Left at or beyond right: empty.
  core::ClearScreen(0);
  core::SetClipRect(110, 50, 100, 60);
  core::ClearScreen(1);
  core::PutPixel(105, 55, 1);
  EXPECT_TRUE(Drawn().empty());
}

// Bresenham lines, with the points that were written.
TEST(DrawLine, VisitsTheBresenhamPointsWithTheDashPattern) {
  struct Case {
    const char* name;
    // style is read from bit 15 downwards, one bit per point, and starts again after 16 points.
    // 0xAAAA draws the first, third, fifth and seventh point of an eight-point line; 0x7FFF has
    // bit 15 clear, so a line of one point draws nothing.
    int16_t x1, y1, x2, y2, style;
    Points points;
  };
  // Direction matters when the error is exactly zero. From (0, 0) to (4, 2) the line passes (1, 1)
  // and (3, 2), but drawn back from (4, 2) it passes (3, 1) and (1, 0), so swapping the end points
  // inside DrawLine would break these cases.
  const Case cases[] = {
      {"solid", 0, 0, 5, 0, -1, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}},
      {"first point only", 0, 0, 5, 0, int16_t(0x8000), {{0, 0}}},
      {"one point", 4, 4, 4, 4, -1, {{4, 4}}},
      {"one point, top bit clear", 4, 4, 4, 4, 0x7FFF, {}},
      {"zero error takes the diagonal", 0, 0, 4, 2, -1, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
      {"reversed", 4, 2, 0, 0, -1, {{4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
      {"equal lengths are y-major", 0, 0, 3, 3, -1, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {"steep", 0, 0, 1, 3, -1, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
      {"steep upwards", 1, 3, 0, 0, -1, {{1, 3}, {1, 2}, {0, 1}, {0, 0}}},
      {"alternate dashes", 0, 0, 7, 0, int16_t(0xAAAA), {{0, 0}, {2, 0}, {4, 0}, {6, 0}}},
      {"pattern repeats every 16", 0, 0, 17, 0, int16_t(0x8000), {{0, 0}, {16, 0}}},
      // Points off the page use up their bits: (-2, 0) and (-1, 0) take the two top bits.
      {"clipped points take bits", -2, 0, 2, 0, 0x3000, {{0, 0}, {1, 0}}},
  };
  for (const Case& c : cases) {
    Enter(64, k8Packed, 8);
    // Drawn away from the edges, except the case that tests clipping.
    const int ox = c.x1 < 0 ? 0 : 100, oy = c.x1 < 0 ? 0 : 100;
    core::DrawLine(int16_t(c.x1 + ox), int16_t(c.y1 + oy), int16_t(c.x2 + ox), int16_t(c.y2 + oy),
                   1, c.style);
    EXPECT_EQ(Drawn(ox, oy), c.points) << c.name;
  }
}

TEST(DrawLine, StoresThePixelFormOfEachMode) {
  for (const ModeCase& m : AllModes()) {
    Enter(m.granularity_kb, m.mode, m.bits);
    core::SetActivePage(1);
    // Steep lines through the bank boundaries of page 1, meeting the page's corners.
    core::DrawLine(310, 0, 0, 199, 0x01021F, -1);
    core::DrawLine(0, 0, 319, 199, 0x01021F, -1);
    // Each component of 0x01021F fits its field in the 15- and 16-bit modes, so it reads back
    // unchanged; the 8-bit mode keeps the low byte.
    const int32_t expected = m.bits == 8 ? 0x1F : 0x01021F;
    // The end points of both lines, and (160, 100) near the middle of the second, where 160 x 199
    // / 319 is about 99.8.
    for (auto [x, y] : {std::pair{0, 0}, {310, 0}, {319, 199}, {0, 199}, {160, 100}}) {
      EXPECT_EQ(core::GetPixel(int16_t(x), int16_t(y)), expected) << m.name << " " << x << "," << y;
    }
  }
}

TEST(DrawBox, DrawsTheOutlineOnly) {
  Enter(64, k8Packed, 8);
  core::DrawBox(13, 12, 10, 10, 1);
  const Points expected = {{10, 10}, {11, 10}, {12, 10}, {13, 10}, {10, 11},
                           {13, 11}, {10, 12}, {11, 12}, {12, 12}, {13, 12}};
  EXPECT_EQ(Drawn(), expected);
  core::ClearScreen(0);
  core::DrawBox(-1, -1, 1, 1, 1);
  // The sides at -1 are cut away, not drawn along the page's edge. (0, 0) is the inside of this
  // box and stays empty.
  EXPECT_EQ(Drawn(), (Points{{0, 1}, {1, 0}, {1, 1}}));
}

TEST(DrawCircle, PlotsTheMidpointOutline) {
  struct Case {
    int16_t r;
    Points points;
  };
  // A negative radius draws nothing and radius 0 draws the centre. The points are held in a set,
  // so plotting one twice where mirrored arcs meet makes no difference here.
  const Case cases[] = {
      {-1, {}},
      {0, {{0, 0}}},
      {3,
       {{-1, -3},
        {0, -3},
        {1, -3},
        {-2, -2},
        {2, -2},
        {-3, -1},
        {3, -1},
        {-3, 0},
        {3, 0},
        {-3, 1},
        {3, 1},
        {-2, 2},
        {2, 2},
        {-1, 3},
        {0, 3},
        {1, 3}}},
  };
  for (const Case& c : cases) {
    Enter(64, k8Packed, 8);
    core::DrawCircle(100, 100, c.r, 1);
    EXPECT_EQ(Drawn(100, 100), c.points) << "r " << c.r;
  }
}

TEST(FillCircle, FillsTheRowsOfTheOutline) {
  Enter(64, k8Packed, 8);
  core::FillCircle(100, 100, 2, 1);
  Points expected;
  // For radius 2 the top and bottom rows span -1 to 1 and the three between them span -2 to 2, the
  // same ends as the outline's.
  for (int x = -1; x <= 1; ++x) expected.insert({x, -2});
  for (int y = -1; y <= 1; ++y) {
    for (int x = -2; x <= 2; ++x) expected.insert({x, y});
  }
  for (int x = -1; x <= 1; ++x) expected.insert({x, 2});
  EXPECT_EQ(Drawn(100, 100), expected);
  core::ClearScreen(0);
  core::FillCircle(100, 100, -1, 1);
  core::FillCircle(50, 50, 0, 1);
  EXPECT_EQ(Drawn(), (Points{{50, 50}}));
}

// Points beyond the 16-bit range lie far off the page; they must not wrap onto it.
TEST(Circles, HugeCirclesDoNotWrapRoundOntoThePage) {
  Enter(64, k8Packed, 8);
  // The leftmost point is at -32768 - 32767 = -65535, which cut to 16 bits would be column 1. The
  // rightmost is at -1, so no part of the circle belongs on the page. The calls centred at row
  // -32768 test the same for rows.
  core::DrawCircle(-32768, 100, 32767, 1);
  core::FillCircle(-32768, 100, 32767, 1);
  core::DrawCircle(100, -32768, 32767, 1);
  core::FillCircle(100, -32768, 32767, 1);
  EXPECT_TRUE(Drawn().empty());
  // A circle whose leftmost point is (0, 100) does reach the page there.
  core::DrawCircle(32000, 100, 32000, 1);
  EXPECT_TRUE(Drawn().count({0, 100}));
  EXPECT_FALSE(Drawn().count({319, 100}));
}

}  // namespace
