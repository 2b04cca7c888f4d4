// Text in the BIOS fonts and in font files, row transfers and RotateWord.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core_test_support.h"
#include "platform/files.h"
#include "platform/rom_fonts.h"

namespace {

using namespace core_test;
using core::GetVideoState;

// What one glyph cell should look like: foreground where the glyph bit is set (column k
// shows bit 7 - k of the row for k < 8, background for 8..15, repeating every 16).
void ExpectCell(Model& model, int x, int y, const uint8_t* glyph, int width, int height,
                int64_t fore, int64_t back) {
  for (int r = 0; r < height; ++r) {
    for (int k = 0; k < width; ++k) {
      // The pattern repeats every 16 columns: in a cell 20 wide, columns 16 to 19 show bits 7 to 4
      // again.
      const int bit = k % 16;
      const bool set = bit < 8 && ((glyph[r] >> (7 - bit)) & 1);
      const int64_t colour = set ? fore : back;
      // A negative colour means the pixel keeps what was there. The 64-bit type keeps -1 apart
      // from the 32-bit pixel 0xFFFFFFFF.
      if (colour >= 0) model.Put(x + k, y + r, uint32_t(colour));
    }
  }
}

// Eight bytes a glyph, one per row: 'A' (65) starts at byte 520. The unsigned parameter keeps
// codes from 0x80 up from becoming negative offsets.
const uint8_t* Rom8x8(unsigned char c) { return platform::RomFont8x8() + c * 8; }

TEST(DrawText, TwoGlyphsOfThe8x8FontSideBySide) {
  Enter(64, k8Packed, 8);
  core::SelectBiosFont(0);
  Model model;
  core::DrawText(0, 0, "AB", 15, 1);
  ExpectCell(model, 0, 0, Rom8x8('A'), 8, 8, 15, 1);
  ExpectCell(model, 8, 0, Rom8x8('B'), 8, 8, 15, 1);
  EXPECT_TRUE(MatchesMachine(model));
  // Columns 0 to 15 and rows 0 to 7 are covered, nothing beyond.
  for (int x = 0; x < 16; ++x) EXPECT_NE(core::GetPixel(int16_t(x), 7), 0) << x;
  // Column 16 is the first past the two 8-pixel cells and row 8 the first below them. Inside the
  // cells even clear glyph bits are not 0, since the background is 1.
  EXPECT_EQ(core::GetPixel(16, 7), 0);
  EXPECT_EQ(core::GetPixel(0, 8), 0);
}

TEST(DrawText, MinusOneLeavesThatSideOfTheGlyph) {
  struct Case {
    const char* name;
    uint16_t mode;
    int bits;
    int32_t fore, back;
    // The pixel values expected in memory after conversion, kept apart from the colours passed to
    // DrawText.
    int64_t fore_pixel, back_pixel;  // -1: not drawn
  };
  // In 16-bit mode 0x010203 packs to 1 << 11 | 2 << 5 | 3 = 0x0843. In 8-bit mode every negative
  // colour leaves its side alone, which is why -5 is expected as -1.
  const Case cases[] = {
      {"8-bit, no background", k8Packed, 8, 15, -1, 15, -1},
      {"8-bit, no foreground", k8Packed, 8, -1, 4, -1, 4},
      {"8-bit, negative colours are not drawn", k8Packed, 8, -5, 3, -1, 3},
      {"16-bit, no background", k16, 16, 0x1F3F1F, -1, 0xFFFF, -1},
      {"16-bit, no foreground", k16, 16, -1, 0x010203, -1, 0x0843},
      // In 15- and 16-bit modes only -1 itself is not drawn; other negatives pack.
      {"15-bit, minus two packs", k15, 15, -2, -1, 0x1FFFFE & 0xFFFF, -1},
      {"32-bit, both", k32, 32, 0x00FFFFFF, 0x00000080, 0x00FFFFFF, 0x80},
      {"32-bit, no foreground", k32, 32, -1, 0x00000080, -1, 0x80},
  };
  for (const Case& c : cases) {
    Enter(64, c.mode, c.bits);
    core::SelectBiosFont(0);
    core::SetActivePage(1);  // its line 4 crosses a bank
    Model model;
    // Noise under the text shows whether the side that is not drawn really kept its old pixels; a
    // blank page could hide a background drawn in 0.
    FillNoise(model, 21);
    core::DrawText(250, 2, "Kardo!", c.fore, c.back);
    int x = 250;
    for (unsigned char ch : std::string("Kardo!")) {
      ExpectCell(model, x, 2, Rom8x8(ch), 8, 8, c.fore_pixel, c.back_pixel);
      x += 8;
    }
    EXPECT_TRUE(MatchesMachine(model)) << c.name;
  }
}

TEST(DrawText, CutOffAtTheClipNotWrapped) {
  Enter(64, k8Packed, 8);
  core::SelectBiosFont(1);
  Model model;
  // 'A' shows 4 of its 8 columns and 10 of its 16 rows; 'B' would start at column 324 and is
  // wholly off the page.
  core::DrawText(316, 190, "AB", 15, 1);
  // Columns 5 to 7 and rows 4 to 15 of 'C' stay visible: clipping on the left and top must skip
  // glyph bits, not shift them.
  core::DrawText(-5, -4, "C", 15, 1);
  ExpectCell(model, 316, 190, platform::RomFont8x16() + 'A' * 16, 8, 16, 15, 1);
  ExpectCell(model, 324, 190, platform::RomFont8x16() + 'B' * 16, 8, 16, 15, 1);
  ExpectCell(model, -5, -4, platform::RomFont8x16() + 'C' * 16, 8, 16, 15, 1);
  EXPECT_TRUE(MatchesMachine(model));
  EXPECT_EQ(core::GetPixel(0, 190), 0);  // nothing came round to the left edge
}

TEST(DrawText, ControlBytesAreGlyphsToo) {
  Enter(64, k8Packed, 8);
  core::SelectBiosFont(2);
  Model model;
  // Carriage return (13) and line feed (10) draw their own glyphs and advance 8 pixels like any
  // other code. The line does not change, and 'b' lands at 10 + 3 * 8 = 34.
  core::DrawText(10, 10, "a\r\nb", 2, 3);
  const uint8_t* font = platform::RomFont8x14();
  ExpectCell(model, 10, 10, font + 'a' * 14, 8, 14, 2, 3);
  ExpectCell(model, 18, 10, font + 13 * 14, 8, 14, 2, 3);
  ExpectCell(model, 26, 10, font + 10 * 14, 8, 14, 2, 3);
  ExpectCell(model, 34, 10, font + 'b' * 14, 8, 14, 2, 3);
  EXPECT_TRUE(MatchesMachine(model));
}

TEST(DrawText, UpperCodesOfThe8x8FontUseTheRomGlyphs) {
  Enter(64, k8Packed, 8);
  core::SelectBiosFont(0);
  Model model;
  // Where char is signed these codes are negative, so the match depends on DrawText indexing the
  // font with the unsigned value. The closing 0 ends the string, as the array has no literal to
  // supply it.
  const char text[] = {char(0xB0), char(0xDB), char(0xFF), 0};
  core::DrawText(0, 0, text, 9, 0);
  ExpectCell(model, 0, 0, Rom8x8(0xB0), 8, 8, 9, 0);
  ExpectCell(model, 8, 0, Rom8x8(0xDB), 8, 8, 9, 0);
  ExpectCell(model, 16, 0, Rom8x8(0xFF), 8, 8, 9, 0);
  EXPECT_TRUE(MatchesMachine(model));
}

TEST(DrawText, NothingBeforeAnyFont) {
  Enter(64, k8Packed, 8);
  // No font has been selected since Enter, so neither the text nor the null pointer may draw
  // anything.
  core::DrawText(0, 0, "AB", 15, 1);
  core::DrawText(0, 0, nullptr, 15, 1);
  Model model;
  // Sets the expected memory to zeros explicitly, so the comparison does not rest on what the
  // model starts with.
  model.memory.assign(model.memory.size(), 0);
  EXPECT_TRUE(MatchesMachine(model));
}

TEST(SelectBiosFont, SelectsTheThreeRomFontsAndIgnoresOthers) {
  struct Case {
    int16_t selector;
    int16_t height;
    const uint8_t* table;
  };
  Enter(64, k8Packed, 8);
  // Selectors do not follow the glyph height: 1 is the 16-row font and 2 the 14-row one.
  const Case cases[] = {{0, 8, platform::RomFont8x8()},
                        {1, 16, platform::RomFont8x16()},
                        {2, 14, platform::RomFont8x14()}};
  for (const Case& c : cases) {
    core::SelectBiosFont(c.selector);
    EXPECT_EQ(GetVideoState().GlyphWidth, 8);
    EXPECT_EQ(GetVideoState().GlyphHeight, c.height);
    ASSERT_NE(GetVideoState().FontTable, nullptr);
    // Compares all 256 glyphs at one byte a row: 2,048, 4,096 and 3,584 bytes for the three
    // heights.
    EXPECT_EQ(std::memcmp(GetVideoState().FontTable, c.table, 256u * c.height), 0);
  }
  // The loop above ended with selector 2, so an ignored selector must leave the 8x14 font in
  // place. 0x100 has a low byte of 0 and would select the 8x8 font if only that byte were looked
  // at.
  for (int16_t other : {3, -1, 0x100}) {
    core::SelectBiosFont(other);
    EXPECT_EQ(GetVideoState().GlyphHeight, 14) << other;
    EXPECT_EQ(std::memcmp(GetVideoState().FontTable, platform::RomFont8x14(), 256 * 14), 0);
  }
  // The font survives a mode set.
  core::SetVideoMode(k16);
  EXPECT_EQ(GetVideoState().GlyphHeight, 14);
}

// Font files: 16-bit width, 16-bit height, then the glyphs.
class FontFile : public testing::Test {
 protected:
  void SetUp() override { Enter(64, k8Packed, 8); }
  // Files are closed before they are removed, and every name that Load recorded is removed, also
  // when a test loaded several fonts.
  void TearDown() override {
    platform::CloseAllFiles();
    for (const std::string& n : names_) std::remove(n.c_str());
  }
  // Writes the file and loads it through its DOS handle.
  void Load(const std::vector<uint8_t>& bytes) {
    // Test cases run as parallel processes in one folder: the name is the process's own.
    const std::string name = "core_font_" + std::to_string(::getpid()) + "_" +
                             std::to_string(names_.size()) + ".fnt";
    // Recorded before the file is written, so TearDown knows of it whatever happens next. The
    // growing list also gives the next Load in the same test a different name.
    names_.push_back(name);
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const int16_t number = platform::FreeFile();
    platform::OpenBinary(name, number);
    // The file is closed right after this call, while the tests draw later, so the font has to be
    // usable without the file.
    core::LoadFont(platform::FileHandle(number));
    platform::CloseFile(number);
  }
  // Builds the bytes of a font file: both sizes low byte first, then glyph_bytes of pattern, which
  // may be fewer than 256 glyphs need. The pattern starts 11, 48, 85 and, as 37 is odd, repeats
  // only after 256 bytes, so a glyph read from a slightly wrong offset looks different.
  static std::vector<uint8_t> Font(uint16_t width, uint16_t height, size_t glyph_bytes) {
    std::vector<uint8_t> f = {uint8_t(width), uint8_t(width >> 8), uint8_t(height),
                              uint8_t(height >> 8)};
    for (size_t i = 0; i < glyph_bytes; ++i) f.push_back(uint8_t(i * 37 + 11));
    return f;
  }
  // Skips the 4-byte header and takes one byte a row whatever the cell width. The pointer is into
  // f, so f must outlive it and hold the whole glyph.
  static const uint8_t* Glyph(const std::vector<uint8_t>& f, unsigned c, unsigned height) {
    return f.data() + 4 + c * height;
  }
  std::vector<std::string> names_;
};

TEST_F(FontFile, GlyphsOfAnOrdinaryFont) {
  const std::vector<uint8_t> f = Font(8, 16, 4096);
  Load(f);
  EXPECT_EQ(GetVideoState().GlyphWidth, 8);
  EXPECT_EQ(GetVideoState().GlyphHeight, 16);
  Model model;
  // Code 255 uses bytes 4080 to 4095, the last glyph of the 4,096 bytes.
  core::DrawText(3, 4, "\x01\xFF", 5, 6);
  ExpectCell(model, 3, 4, Glyph(f, 1, 16), 8, 16, 5, 6);
  ExpectCell(model, 11, 4, Glyph(f, 255, 16), 8, 16, 5, 6);
  EXPECT_TRUE(MatchesMachine(model));
}

TEST_F(FontFile, WideCellsShowBackgroundThenRepeat) {
  // Width 12 shows 8 glyph columns and 4 of background; 20 adds bits 7 to 4 again after column 15;
  // 33 runs through two whole repeats and starts a third with column 32.
  for (uint16_t width : {12, 20, 33}) {
    const std::vector<uint8_t> f = Font(width, 8, 2048);
    Load(f);
    Model model;
    model.memory.assign(model.memory.size(), 0);
    // Each round draws over the same corner, so the screen and the model both go back to 0 first.
    core::ClearScreen(0);
    core::DrawText(0, 0, "AB", 7, 1);
    ExpectCell(model, 0, 0, Glyph(f, 'A', 8), width, 8, 7, 1);
    // The second cell starts at the font's own width, not at a multiple of 8.
    ExpectCell(model, width, 0, Glyph(f, 'B', 8), width, 8, 7, 1);
    EXPECT_TRUE(MatchesMachine(model)) << "width " << width;
  }
}

TEST_F(FontFile, TallGlyphsBeyondTheBufferAreBlank) {
  // Height 20: code 204 would need bytes 4080..4099 of the glyphs, past the 4,096 read.
  const std::vector<uint8_t> f = Font(8, 20, 4096);
  Load(f);
  Model model;
  core::DrawText(0, 0, "\x01\xCC\xFF", 7, 1);
  ExpectCell(model, 0, 0, Glyph(f, 1, 20), 8, 20, 7, 1);
  std::vector<uint8_t> partial(20, 0);
  // 4096 - 204 * 20 = 16 bytes were read for this glyph; its last 4 rows stay 0 and show
  // background only.
  std::memcpy(partial.data(), Glyph(f, 204, 20), 4096 - 204 * 20);
  ExpectCell(model, 8, 0, partial.data(), 8, 20, 7, 1);
  // Code 255 would start at byte 5100, wholly past the glyphs, yet its cell is still drawn in the
  // background colour.
  const std::vector<uint8_t> blank(20, 0);
  ExpectCell(model, 16, 0, blank.data(), 8, 20, 7, 1);
  EXPECT_TRUE(MatchesMachine(model));
}

TEST_F(FontFile, AShortFileLeavesNoTraceOfTheFontBefore) {
  // Fills the glyph buffer first, so that bytes left over from this font would show up in the
  // cells drawn below.
  Load(Font(8, 8, 4096));
  // Only the glyphs of codes 0 and 1, and half of code 2.
  const std::vector<uint8_t> f = Font(8, 8, 20);
  Load(f);
  Model model;
  // Of the 20 glyph bytes, code 1 has all 8, code 2 only bytes 16 to 19, and code 3 none.
  core::DrawText(0, 0, "\x01\x02\x03", 7, 1);
  ExpectCell(model, 0, 0, Glyph(f, 1, 8), 8, 8, 7, 1);
  const uint8_t half[8] = {
      Glyph(f, 2, 8)[0], Glyph(f, 2, 8)[1], Glyph(f, 2, 8)[2], Glyph(f, 2, 8)[3], 0, 0, 0, 0};
  ExpectCell(model, 8, 0, half, 8, 8, 7, 1);
  const uint8_t blank[8] = {};
  ExpectCell(model, 16, 0, blank, 8, 8, 7, 1);
  EXPECT_TRUE(MatchesMachine(model));
}

TEST_F(FontFile, AnEmptyOrMissingFileGivesAFontThatDrawsNothing) {
  // The file has no header either, so there is no cell size. Unlike the short font above, not even
  // background appears.
  Load({});
  Model model;
  core::DrawText(0, 0, "AB", 7, 1);
  EXPECT_TRUE(MatchesMachine(model));
  // A failed load ends the same way as an empty file: the later DrawText call leaves the page as
  // it was.
  core::LoadFont(0x7FFF);  // no such handle
  core::DrawText(0, 0, "AB", 7, 1);
  EXPECT_TRUE(MatchesMachine(model));
}

// Row transfers.
class Rows : public testing::TestWithParam<ModeCase> {
 protected:
  void SetUp() override { Enter(GetParam().granularity_kb, GetParam().mode, GetParam().bits); }
  // Makes a record one row high and drops its 4-byte header, because row transfers take bare
  // pixels.
  static std::vector<uint8_t> Buffer(int pixels, uint32_t seed, uint32_t key) {
    std::vector<uint8_t> record = MakeRecord(pixels, 1, seed, key);
    return std::vector<uint8_t>(record.begin() + 4, record.end());
  }
  // Reads one pixel in the size of the current mode, so the buffer must have been made in that
  // mode. Starting from 0 keeps the upper bytes clear when a pixel has fewer than four.
  static uint32_t At(const std::vector<uint8_t>& b, int i) {
    const int bytes = GetVideoState().BytesPerPixel;
    uint32_t p = 0;
    std::memcpy(&p, b.data() + size_t(i) * bytes, bytes);
    return p;
  }
};

TEST_P(Rows, PutRowAcrossTheBoundaryWithAndWithoutKey) {
  for (int32_t key : {-1, 0}) {
    Enter(GetParam().granularity_kb, GetParam().mode, GetParam().bits);
    core::SetActivePage(1);
    core::SetTransparentKey(key);
    Model model;
    FillNoise(model, 31);
    uint32_t seed = 40;
    for (int y : CrossingLines()) {
      const std::vector<uint8_t> row = Buffer(320, ++seed, 0);
      // A full row, so it runs across the bank boundary wherever on the line that falls.
      core::PutRow(int16_t(y), 0, 319, row.data());
      for (int x = 0; x < 320; ++x) {
        if (key == 0 && At(row, x) == 0) continue;
        model.Put(x, y, At(row, x));
      }
    }
    ASSERT_TRUE(MatchesMachine(model)) << "key " << key;
  }
}

TEST_P(Rows, PartialRowsAreClippedOnBothSides) {
  struct Case {
    int16_t x1, x2;
  };
  core::SetActivePage(1);
  const int y = CrossingLines().front();
  const int c = CrossingColumn(y);
  Model model;
  FillNoise(model, 32);
  uint32_t seed = 50;
  // Covers reversed ends, an overhang on either side and on both, a short span over the crossing,
  // and two rows wholly off the page.
  for (const Case& s : {Case{10, 3}, Case{-4, 5}, Case{int16_t(c - 2), int16_t(c + 2)},
                        Case{315, 330}, Case{-10, -1}, Case{320, 400}, Case{-5, 400}}) {
    const int n = std::abs(s.x2 - s.x1) + 1;
    const std::vector<uint8_t> row = Buffer(n, ++seed, 0);
    core::PutRow(int16_t(y), s.x1, s.x2, row.data());
    const int first = std::min(s.x1, s.x2);
    // Buffer pixel i belongs to column first + i even where that column is clipped: for -4 to 5
    // the first four pixels are dropped and pixel 4 lands in column 0.
    for (int i = 0; i < n; ++i) model.Put(first + i, y, At(row, i));
  }
  // The lines just above and just below the page must draw nothing; the model gets no Put for
  // them.
  core::PutRow(-1, 0, 10, Buffer(11, 1, 0).data());
  core::PutRow(200, 0, 10, Buffer(11, 1, 0).data());
  EXPECT_TRUE(MatchesMachine(model));
}

TEST_P(Rows, GetRowReadsBothSidesOfTheBoundary) {
  core::SetActivePage(1);
  Model model;
  FillNoise(model, 33);
  const int bytes = GetVideoState().BytesPerPixel;
  for (int y : CrossingLines()) {
    std::vector<uint8_t> row(320 * bytes, kUntouchedByte);
    // The ends are given right to left, yet the buffer is filled from column 0 upwards, as the
    // loop below expects.
    core::GetRow(int16_t(y), 319, 0, row.data());
    for (int x = 0; x < 320; ++x) ASSERT_EQ(At(row, x), model.Get(x, y)) << y << "," << x;
  }
}

TEST_P(Rows, GetRowClipsToThePageAndLeavesTheRest) {
  Model model;
  FillNoise(model, 34);
  const int bytes = GetVideoState().BytesPerPixel;
  // The fill byte seen as one pixel of the current size, for comparison with what At returns.
  const uint32_t untouched = bytes == 1 ? 0xEE : bytes == 2 ? 0xEEEE : 0xEEEEEEEE;
  std::vector<uint8_t> row(16 * bytes, kUntouchedByte);
  // Ten pixels are asked for, -4 to 5. Buffer pixels 0 to 3 lie off the page, 4 to 9 take columns
  // 0 to 5, and 10 to 15 are beyond the request.
  core::GetRow(7, -4, 5, row.data());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(At(row, i), untouched) << i;
  for (int i = 4; i < 10; ++i) EXPECT_EQ(At(row, i), model.Get(i - 4, 7)) << i;
  for (int i = 10; i < 16; ++i) EXPECT_EQ(At(row, i), untouched) << i;
  std::fill(row.begin(), row.end(), kUntouchedByte);
  // Only columns 317 to 319 exist, so three pixels are written and the other six of the request
  // keep the fill.
  core::GetRow(7, 317, 325, row.data());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(At(row, i), model.Get(317 + i, 7)) << i;
  for (int i = 3; i < 16; ++i) EXPECT_EQ(At(row, i), untouched) << i;
  std::fill(row.begin(), row.end(), kUntouchedByte);
  // The four calls share one refill because none of them may write: two lines off the page, then
  // two spans off either side.
  core::GetRow(200, 0, 5, row.data());
  core::GetRow(-1, 0, 5, row.data());
  core::GetRow(7, -9, -1, row.data());
  core::GetRow(7, 320, 330, row.data());
  for (int i = 0; i < 16; ++i) EXPECT_EQ(At(row, i), untouched) << i;
}

INSTANTIATE_TEST_SUITE_P(Core, Rows, testing::ValuesIn(AllModes()), CaseName);

TEST(PutRow, ReversedEndsWriteFromTheBuffersStart) {
  Enter(64, k8Packed, 8);
  const uint8_t row[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  core::PutRow(5, 10, 3, row);
  for (int x = 0; x < 12; ++x) {
    // The buffer's first pixel goes to the smaller column, so column 3 holds 1 and column 10 holds
    // 8, just as if the ends had been given as 3 and 10.
    EXPECT_EQ(core::GetPixel(int16_t(x), 5), x >= 3 && x <= 10 ? x - 2 : 0) << x;
  }
}

TEST(PutRow, KeyZeroLeavesTheScreenWhereTheBufferHoldsZero) {
  Enter(64, k8Packed, 8);
  // A background of 9 tells the skipped pixels from drawn ones; on a page of zeros a written 0
  // would look the same as a skipped one.
  core::ClearScreen(9);
  core::SetTransparentColor(0);
  const uint8_t row[6] = {1, 0, 2, 0, 0, 3};
  core::PutRow(0, 0, 5, row);
  const int expected[6] = {1, 9, 2, 9, 9, 3};
  for (int x = 0; x < 6; ++x) EXPECT_EQ(core::GetPixel(int16_t(x), 0), expected[x]) << x;
}

TEST(RotateWord, RotatesLeftByTheLowByteModulo16) {
  struct Case {
    uint16_t value, count, result;
  };
  // 24 turns by 24 % 16 = 8, and 0x0101 by its low byte, 1. 0xFF turns left by 15, which is one
  // step right, so 0x8000 becomes 0x4000. Counts 0 and 16 give the value back.
  const Case cases[] = {{0x1234, 8, 0x3412},  {0x8001, 1, 0x0003},   {0xBEEF, 16, 0xBEEF},
                        {0xBEEF, 0, 0xBEEF},  {0x0001, 15, 0x8000},  {0x0001, 0x0101, 0x0002},
                        {0x1234, 24, 0x3412}, {0x8000, 0xFF, 0x4000}};
  for (const Case& c : cases) {
    EXPECT_EQ(core::RotateWord(c.value, c.count), c.result)
        << std::hex << c.value << " by " << c.count;
  }
}

}  // namespace
