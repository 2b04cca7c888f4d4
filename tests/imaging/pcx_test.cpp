// The 256-colour PCX reader against pictures that Pillow and ImageMagick write, and
// against hand-built files for its header tests, palette and run-length rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/detail/steps.h"
#include "imaging/imaging.h"
#include "platform/files.h"
#include "platform/machine.h"
#include "svga/svga.h"
#include "tests/imaging/pcx_file.h"
#include "tests/support/reader_harness.h"

namespace {

using namespace reader_test;

// What the DAC holds for an 8-bit component.
uint8_t Scaled(uint8_t component) {
  return static_cast<uint8_t>(static_cast<double>(component) / static_cast<double>(4.05f));
}

class PcxTest : public ReaderTest {
 protected:
  bool LoadEnds(std::string name, int16_t x = 0, int16_t y = 0) {
    return Ends([&] { imaging::LoadPcx(name, x, y); });
  }
  static uint32_t At(int x, int y) { return static_cast<uint32_t>(core::GetPixel(x, y)); }
};

TEST_F(PcxTest, NameGetsTheEndingOnlyWithoutAFullStop) {
  struct Case {
    std::string given, opened;
  };
  const Case cases[] = {{"pic", "pic.PCX"}, {"pic.pcx", "pic.pcx"}, {"pic ", "pic .PCX"},
                        {"a.b", "a.b"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    SetMode(0);
    PcxFile pcx;
    pcx.row_bytes = 1;
    pcx.data = {0x2A};
    pcx.Write(c.opened);
    std::string name = c.given;
    const int16_t x = 0, y = 0;
    imaging::LoadPcx(name, x, y);
    EXPECT_EQ(name, c.opened);
    EXPECT_EQ(At(0, 0), 0x2Au);
    std::filesystem::remove(c.opened);
  }
}

TEST_F(PcxTest, PaletteGoesToRegistersOneTo255DividedBy405) {
  SetMode(0);
  SetDac(0, Rgb{1, 2, 3});
  PcxFile pcx;
  pcx.row_bytes = 1;
  pcx.data = {0x01};
  pcx.palette = {{200, 200, 200}, {255, 252, 8}, {4, 81, 162}, {243, 0, 1}};
  pcx.Write("p.pcx");
  ASSERT_FALSE(LoadEnds("p.pcx"));
  EXPECT_EQ(Dac(0), (Rgb{1, 2, 3})) << "register 0 keeps its colour";
  EXPECT_EQ(Dac(1), (Rgb{62, 62, 1}));
  EXPECT_EQ(Dac(2), (Rgb{0, 19, 39}));
  EXPECT_EQ(Dac(3), (Rgb{59, 0, 0}));
  EXPECT_EQ(Dac(255), (Rgb{0, 0, 0}));
}

TEST_F(PcxTest, LiteralsAndRunsFollowTheColumnAndRowRules) {
  struct Case {
    const char* what;
    int16_t row_bytes;
    Bytes data;
    std::vector<std::vector<uint32_t>> rows;  // expected from column 0; 99 = untouched
  };
  const Case cases[] = {
      {"run C3h 07h sets three pixels", 5, {0xC3, 0x07, 0x01, 0x02}, {{7, 7, 7, 1, 2, 99}}},
      {"run C0h draws nothing and stays", 3, {0xC0, 0x09, 0x01, 0x02, 0x03}, {{1, 2, 3, 99}}},
      {"literal BFh is colour 191", 2, {0xBF, 0x05}, {{191, 5, 99}}},
      {"a run passes the row end; the next row starts after it",
       4,
       {0x01, 0xC5, 0x06, 0x02, 0x03},
       // Five bytes allow five codes: the fifth is the palette marker 0Ch.
       {{1, 6, 6, 6, 6, 6, 99}, {2, 3, 12, 99}}},
      {"every byte of a row is drawn, padding too", 3, {0x0A, 0x0B, 0x0C, 0x0D}, {{10, 11, 12, 99}, {13, 99}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetMode(0, 320, 200, 99);
    PcxFile pcx;
    pcx.row_bytes = c.row_bytes;
    pcx.y_max = 5;
    pcx.data = c.data;
    pcx.Write("c.pcx");
    ASSERT_FALSE(LoadEnds("c.pcx", 0, 0));
    for (size_t y = 0; y < c.rows.size(); ++y) {
      for (size_t x = 0; x < c.rows[y].size(); ++x) {
        EXPECT_EQ(At(int(x), int(y)), c.rows[y][x]) << "at " << x << "," << y;
      }
    }
  }
}

TEST_F(PcxTest, DecodesItsRowsAndStopsBeforeThePalette) {
  // 200 rows (y-min 0 and y-max 199, or the other way round) in a 480-line mode: row 200
  // stays untouched although the loop's code count would reach the palette bytes, which
  // here hold literal values.
  for (const auto& [y_min, y_max] : {std::pair<int16_t, int16_t>{0, 199}, {199, 0}}) {
    SetMode(0, 640, 480, 99);
    PcxFile pcx;
    pcx.y_min = y_min;
    pcx.y_max = y_max;
    pcx.row_bytes = 4;
    for (int r = 0; r < 200; ++r) pcx.data.insert(pcx.data.end(), {0xC4, uint8_t(r)});
    for (int i = 0; i < 256; ++i) pcx.palette.push_back(Rgb{0x21, 0x22, 0x23});
    pcx.Write("rows.pcx");
    ASSERT_FALSE(LoadEnds("rows.pcx"));
    for (int r = 0; r < 200; ++r) ASSERT_EQ(At(3, r), uint32_t(r)) << "row " << r;
    EXPECT_EQ(At(0, 200), 99u);
    EXPECT_EQ(At(4, 0), 99u);
  }
}

TEST_F(PcxTest, ShortDataEndsByTheCodeCount) {
  // The header claims 100 rows; the file holds three. The loop ends after the bytes that
  // the file holds before the palette marker, without an error.
  SetMode(0, 320, 200, 99);
  PcxFile pcx;
  pcx.y_max = 99;
  pcx.row_bytes = 2;
  pcx.data = {1, 2, 3, 4, 5, 6};
  for (int i = 0; i < 256; ++i) pcx.palette.push_back(Rgb{0x11, 0x12, 0x13});
  pcx.Write("s.pcx");
  ASSERT_FALSE(LoadEnds("s.pcx"));
  EXPECT_EQ(At(1, 2), 6u);
  EXPECT_EQ(At(0, 3), 99u);
  EXPECT_EQ(platform::FreeFile(), 1);
}

TEST_F(PcxTest, PictureReachingBelowTheScreenIsCut) {
  SetMode(0, 320, 200, 99);
  PcxFile pcx;
  pcx.y_max = 99;
  pcx.row_bytes = 3;
  for (int r = 0; r < 100; ++r) pcx.data.insert(pcx.data.end(), {0xC3, uint8_t(r + 1)});
  pcx.Write("low.pcx");
  ASSERT_FALSE(LoadEnds("low.pcx", 10, 150));
  EXPECT_EQ(At(10, 150), 1u);
  EXPECT_EQ(At(12, 199), 50u);
  EXPECT_EQ(At(13, 199), 99u);
}

TEST_F(PcxTest, ColumnTestUsesTheScreensBytesPerLineAndIgnoresX) {
  // A row of 400 literals placed at x = -100 on a 320-wide page: bytes from 320 on are not
  // drawn, although they would land on the page. In a 16-bit mode the line holds 640 bytes.
  struct Case {
    int16_t kind;
    int last_drawn_x;  // screen column of the last drawn byte
  };
  for (const Case& c : {Case{0, 219}, Case{2, 299}}) {
    SCOPED_TRACE(c.kind);
    const uint32_t fill = SetMode(c.kind, 320, 200, 0);
    PcxFile pcx;
    pcx.row_bytes = 400;
    pcx.data.assign(400, 0x03);
    pcx.Write("w.pcx");
    ASSERT_FALSE(LoadEnds("w.pcx", -100, 0));
    const Screen page = ReadScreen();
    EXPECT_NE(page.at(c.last_drawn_x, 0), fill);
    EXPECT_EQ(page.at(c.last_drawn_x + 1, 0), fill);
  }
}

TEST_F(PcxTest, PixelsTakeThePutPixelFormInEveryKindAndIgnoreTheColourKey) {
  const Bytes row = {0, 5, 31, 32, 0xBF, 5, 5, 5, 200, 200, 255};
  for (int16_t kind = 0; kind < 4; ++kind) {
    SCOPED_TRACE(kind);
    SetMode(kind, 320, 200, 0);
    for (size_t i = 0; i < row.size(); ++i) core::PutPixel(int16_t(i + 3), 2, row[i]);
    const Screen expected = ReadScreen();

    SetMode(kind, 320, 200, 0);
    core::SetTransparentKey(5);
    PcxFile pcx;
    pcx.row_bytes = static_cast<int16_t>(row.size());
    pcx.data = EncodeRow(row);
    pcx.Write("k.pcx");
    ASSERT_FALSE(LoadEnds("k.pcx", 3, 2));
    EXPECT_EQ(core::GetVideoState().TransparentKey, 5) << "the key is as it was";
    EXPECT_EQ(ReadScreen(), expected);
  }
}

TEST_F(PcxTest, PicturesOfOtherWritersAreDrawnWithTheirPalette) {
  struct Case {
    std::string writer;
    int width, height;
  };
  // Pillow pads rows to an even byte count; ImageMagick writes odd counts as they are.
  const Case cases[] = {{"pillow", 33, 17}, {"pillow", 320, 200}, {"magick", 33, 17},
                        {"magick", 40, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.writer + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
    SetMode(0, 320, 200, 0);
    const std::string w = std::to_string(c.width), h = std::to_string(c.height);
    if (c.writer == "pillow") {
      ASSERT_EQ(Shell(PillowTool() + " pillow PCX " + w + " " + h + " 256 pic.pcx"), 0);
    } else {
      ASSERT_EQ(Shell(PillowTool() + " png " + w + " " + h + " pic.png"), 0);
      ASSERT_EQ(Shell("/usr/bin/convert pic.png -colors 256 -type Palette PCX:pic.pcx"), 0);
    }
    const Bytes file = ReadFileBytes("pic.pcx");
    ASSERT_EQ(file[65], 1) << "one plane";
    const int row_bytes = file[66] | file[67] << 8;
    EXPECT_EQ(row_bytes, c.writer == "pillow" ? (c.width + 1) / 2 * 2 : c.width);
    const uint8_t* entry0 = &file[file.size() - 768];
    const Rgb dac0 = Dac(0);
    const Picture expected = PillowPicture("pic.pcx");
    ASSERT_EQ(expected.width, c.width);
    ASSERT_FALSE(LoadEnds("pic.pcx"));
    int wrong = 0;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const Rgb e = expected.at(x, y);
        const uint32_t index = At(x, y);
        // Register 0 is not loaded: its pixels show the colour it had.
        const bool ok = index == 0 ? dac0 == Dac(0) && e == Rgb{entry0[0], entry0[1], entry0[2]}
                                   : Dac(int(index)) == Rgb{Scaled(e.r), Scaled(e.g), Scaled(e.b)};
        wrong += !ok;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
