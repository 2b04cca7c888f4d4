// The drawing calls: text over a picture and in cells, sprite capture through arrays, and
// font files.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "core/core.h"
#include "platform/rom_fonts.h"
#include "svga/svga.h"
#include "tests/svga/svga_fixture.h"

namespace {

using svga_test::Adapter;
using svga_test::Mode;

// Draws through the svga calls and checks the outcome pixel by pixel with core::GetPixel, or byte
// by byte in captured records and the font table. The fixture starts a two-mode adapter and enters
// 320x200 at 8 bits, so each test begins on a known screen with an 8x8 font. Tests that judge what
// a call left untouched first fill the screen with colour 7. Font tests write their own files by
// relative name and load them from the current folder.
class Drawing : public svga_test::SvgaTest {
 protected:
  void SetUp() override {
    SvgaTest::SetUp();
    Boot(Adapter({Mode(0x100, 320, 200, 8), Mode(0x101, 320, 400, 8)}));
    int16_t depth = 8;
    svga::SetMode320x200(depth);
  }
};

// A colour of -1 is not drawn: with foreground -1 the set bits keep the 7 already on the screen,
// and with background -1 the clear bits do.
struct TextColours {
  const char* name;
  int32_t foreground, background;
  int32_t set_pixel, clear_pixel;  // what a set and a clear glyph bit leave over colour 7
};
void PrintTo(const TextColours& c, std::ostream* os) { *os << c.name; }

class PrintAtColours : public Drawing, public ::testing::WithParamInterface<TextColours> {};

TEST_P(PrintAtColours, DrawsTheGlyphCellsInTheGivenColours) {
  const TextColours& c = GetParam();
  core::ClearScreen(7);
  const int16_t x = 40, y = 30;
  svga::PrintAt(x, y, "Ag", c.foreground, c.background);
  const uint8_t* font = platform::RomFont8x8();
  for (int ch = 0; ch < 2; ++ch) {
    // Eight bytes per glyph, one per row, indexed by character code. The cast to uint8_t keeps a
    // code above 127 from becoming a negative index where char is signed.
    const uint8_t* glyph = font + 8 * static_cast<uint8_t>("Ag"[ch]);
    for (int row = 0; row < 8; ++row) {
      for (int col = 0; col < 8; ++col) {
        // The top bit is the leftmost pixel: column 0 reads bit 7, column 7 reads bit 0.
        const bool set = (glyph[row] >> (7 - col)) & 1;
        ASSERT_EQ(
            core::GetPixel(static_cast<int16_t>(x + 8 * ch + col), static_cast<int16_t>(y + row)),
            set ? c.set_pixel : c.clear_pixel)
            << "char " << ch << " row " << row << " col " << col;
      }
    }
  }
  // Nothing outside the two cells.
  EXPECT_EQ(core::GetPixel(x + 16, y), 7);
  EXPECT_EQ(core::GetPixel(x - 1, y), 7);
  EXPECT_EQ(core::GetPixel(x, y + 8), 7);
}

INSTANTIATE_TEST_SUITE_P(Colours, PrintAtColours,
                         ::testing::Values(TextColours{"StatusBarNumber", 3, -1, 3, 7},
                                           TextColours{"ErrorLine", 15, 0, 15, 0},
                                           TextColours{"BackgroundOnly", -1, 2, 7, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Drawing, PrintAtStopsAtAZeroByteAndLeavesTheTextAlone) {
  core::ClearScreen(7);
  // The length is given because a plain literal would end at the zero byte and the B would never
  // reach PrintAt.
  const std::string text("A\0B", 3);
  svga::PrintAt(0, 0, text, 15, 0);
  EXPECT_EQ(text, std::string("A\0B", 3));
  // Columns 8 to 15 are the cell the zero byte would fill. They must keep colour 7 although the
  // background passed is 0.
  for (int16_t col = 8; col < 16; ++col) {
    for (int16_t row = 0; row < 8; ++row) ASSERT_EQ(core::GetPixel(col, row), 7);
  }
}

TEST_F(Drawing, CaptureSpriteOrdersSwappedCorners) {
  for (int16_t y = 0; y < 20; ++y) {
    // The largest value is 19 * 7 + 19 * 3 = 190, so the mask cuts nothing and neighbouring pixels
    // always differ.
    for (int16_t x = 0; x < 20; ++x) core::PutPixel(x, y, (x * 7 + y * 3) & 0xFF);
  }
  // The same rectangle named from each of its corner pairs: x 2 to 9 and y 3 to 12, both ends
  // included, thus 8 by 10 pixels.
  const struct {
    int16_t x1, y1, x2, y2;
  } corners[] = {{2, 3, 9, 12}, {9, 12, 2, 3}, {9, 3, 2, 12}, {2, 12, 9, 3}};
  std::vector<std::vector<uint8_t>> records;
  for (const auto& c : corners) {
    // Four header bytes and one byte per pixel. The filler 0xEE is 238, above the pattern's 190,
    // so a byte left unwritten cannot pass for a pixel.
    std::vector<uint8_t> record(4 + 8 * 10, 0xEE);
    svga::CaptureSprite(c.x1, c.y1, c.x2, c.y2, record.data());
    records.push_back(record);
  }
  for (const auto& record : records) EXPECT_EQ(record, records[0]);
  EXPECT_EQ(records[0][0], 7);  // width - 1
  EXPECT_EQ(records[0][2], 9);  // height - 1
  // The first pixel is the top left corner, 14 + 9 = 23, and the last one the bottom right, 63 +
  // 36 = 99.
  EXPECT_EQ(records[0][4], (2 * 7 + 3 * 3) & 0xFF);
  EXPECT_EQ(records[0].back(), (9 * 7 + 12 * 3) & 0xFF);

  // Drawn elsewhere, the record gives back the same pixels.
  svga::DrawSprite(100, 50, records[0].data());
  for (int16_t y = 0; y < 10; ++y) {
    for (int16_t x = 0; x < 8; ++x) {
      ASSERT_EQ(core::GetPixel(100 + x, 50 + y), core::GetPixel(2 + x, 3 + y));
    }
  }
}

void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::ofstream(name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Row r of the glyph for code c in the test font: no two codes share a glyph.
uint8_t TestGlyphRow(int c, int r) { return static_cast<uint8_t>(c * 37 + r * 101 + 1); }

TEST_F(Drawing, LoadFontFileMakesTheFilesGlyphsCurrent) {
  std::vector<uint8_t> bytes = {8, 0, 8, 0};
  for (int c = 0; c < 256; ++c) {
    for (int r = 0; r < 8; ++r) bytes.push_back(TestGlyphRow(c, r));
  }
  WriteFile("test8x8.fnt", bytes);
  int16_t depth = 8;
  svga::SetMode320x400(depth);  // 40 cells a line, room for all codes
  svga::LoadFontFile("test8x8.fnt");
  EXPECT_EQ(core::GetVideoState().GlyphWidth, 8);
  EXPECT_EQ(core::GetVideoState().GlyphHeight, 8);

  // Code 0 ends a text, so it is looked at in the font table itself.
  for (int r = 0; r < 8; ++r) EXPECT_EQ(core::GetVideoState().FontTable[r], TestGlyphRow(0, r));
  std::string all;
  for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
  for (int line = 0; line * 40 < 255; ++line) {
    svga::PrintAt(0, static_cast<int16_t>(line * 8), all.substr(line * 40, 40), 15, 0);
  }
  for (int c = 1; c < 256; ++c) {
    const int cell = c - 1;
    const int x0 = (cell % 40) * 8, y0 = (cell / 40) * 8;
    for (int r = 0; r < 8; ++r) {
      uint8_t drawn = 0;
      for (int col = 0; col < 8; ++col) {
        if (core::GetPixel(static_cast<int16_t>(x0 + col), static_cast<int16_t>(y0 + r)) == 15) {
          // Puts the glyph byte together again from the pixels, column 0 giving the top bit.
          drawn |= static_cast<uint8_t>(0x80 >> col);
        }
      }
      ASSERT_EQ(drawn, TestGlyphRow(c, r)) << "code " << c << " row " << r;
    }
  }
}

TEST_F(Drawing, MissingOrEmptyFontFileKeepsTheFontAndCreatesNothing) {
  const core::VideoState& video = core::GetVideoState();
  const uint8_t* table = video.FontTable;
  ASSERT_NE(table, nullptr);
  ASSERT_FALSE(std::filesystem::exists("nofont.fnt"));
  svga::LoadFontFile("nofont.fnt");
  EXPECT_FALSE(std::filesystem::exists("nofont.fnt"));
  EXPECT_EQ(video.FontTable, table);
  EXPECT_EQ(video.GlyphWidth, 8);
  EXPECT_EQ(video.GlyphHeight, 8);

  // Unlike the missing file this one opens, but holds not even a header.
  WriteFile("empty.fnt", {});
  svga::LoadFontFile("empty.fnt");
  EXPECT_EQ(video.FontTable, table);
  EXPECT_EQ(video.GlyphHeight, 8);
}

}  // namespace
