// The GIF87a reader against the GIF decoder suite, against pictures that Pillow and
// ImageMagick write, and against hand-built code streams for the decoder's corners.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/core.h"
#include "core/detail/steps.h"
#include "imaging/imaging.h"
#include "platform/files.h"
#include "platform/machine.h"
#include "svga/svga.h"
#include "tests/imaging/gif_file.h"
#include "tests/support/reader_harness.h"

namespace {

using namespace reader_test;


// The order of the rows of a picture of `height` rows, as interlacing stores them.
std::vector<int> InterlacedOrder(int height) {
  std::vector<int> order;
  for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}}) {
    for (int y = start; y < height; y += step) order.push_back(y);
  }
  return order;
}

// The pixels of a width x height picture stored in file order.
std::vector<uint16_t> FileOrder(const std::vector<uint16_t>& pixels, int width, int height,
                                bool interlaced) {
  if (!interlaced) return pixels;
  std::vector<uint16_t> out;
  for (int y : InterlacedOrder(height)) {
    out.insert(out.end(), pixels.begin() + y * width, pixels.begin() + (y + 1) * width);
  }
  return out;
}

class GifTest : public ReaderTest {
 protected:
  // Loads and tells whether the program ended.
  bool LoadEnds(std::string name, int16_t limit_x = 320, int16_t limit_y = 200) {
    return Ends([&] { imaging::LoadGif(name, limit_x, limit_y); });
  }
  // The page index at a point.
  static uint32_t At(int x, int y) { return static_cast<uint32_t>(core::GetPixel(x, y)); }
};

// ---- Names -------------------------------------------------------------------------------

TEST_F(GifTest, NameGetsTheEndingUnlessItHasOneInAnyCase) {
  struct Case {
    std::string given;   // the caller's name
    std::string opened;  // the name afterwards, and the file that must be drawn
  };
  const Case cases[] = {
      {"pic", "pic.GIF"},         {"pic.gif", "pic.gif"}, {"Pic.GiF", "Pic.GiF"},
      {"pic.bmp", "pic.bmp.GIF"}, {"pic ", "pic .GIF"},   {"", ".GIF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    SetMode(0);
    GifFile gif;
    gif.palette = DistinctPalette();
    gif.data = PackCodes(EncodeLzw({42}, 8, false));
    gif.Write(c.opened);
    std::string name = c.given;
    const int16_t limit_x = 320, limit_y = 200;
    imaging::LoadGif(name, limit_x, limit_y);
    EXPECT_EQ(name, c.opened);
    EXPECT_EQ(At(0, 0), 42u);
    std::filesystem::remove(c.opened);
  }
}

// ---- The decoder suite -------------------------------------------------------------------

// The suite's .conf: the input, the logical screen and the first frame's pixel file.
struct SuiteCase {
  std::string input;
  int width = 0, height = 0;
  std::string frame_pixels;
};

SuiteCase ReadConf(const std::string& path) {
  std::ifstream in(path);
  SuiteCase c;
  std::string line;
  bool in_frame0 = false;
  while (std::getline(in, line)) {
    if (line.rfind("[", 0) == 0) in_frame0 = line == "[frame0]";
    const size_t eq = line.find(" = ");
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 3);
    if (key == "input") c.input = value;
    if (key == "width") c.width = std::stoi(value);
    if (key == "height") c.height = std::stoi(value);
    if (key == "pixels" && in_frame0) c.frame_pixels = value;
  }
  return c;
}

TEST_F(GifTest, SuiteCasesWithoutExtensionsDrawTheirFirstFrame) {
  // The suite's one GIF87a case, and the GIF89a cases without an extension block, whose
  // data is GIF87a data once the signature says so. Pixels are compared where the
  // expected frame is opaque, through the DAC's six bits.
  const char* cases[] = {
      "gif87a", "depth1", "depth2", "depth3", "depth4", "depth5", "depth6", "depth7", "depth8",
      "four-colors", "invalid-background", "all-reds", "all-greens", "all-blues", "interlace",
      "image-inside-bg", "image-overlap-bg", "missing-pixels", "extra-pixels", "extra-data",
      "no-clear", "no-eoi", "no-clear-and-eoi", "many-clears", "double-clears", "max-width",
      "max-height", "4095-codes-clear", "4095-codes", "255-codes", "large-codes", "max-codes",
      "unset-transparent", "gif87a-animation",
  };
  for (const char* name : cases) {
    SCOPED_TRACE(name);
    platform::ResetMachine(platform::SvgaProfile());
    svga::ResetGraphics();
    imaging::ResetReaders();
    SetMode(0);
    const std::string conf = CorpusPath(std::string("gif-suite/") + name + ".conf");
    if (!HaveTestData(conf)) continue;
    const SuiteCase c = ReadConf(conf);
    const std::string gif = CorpusPath("gif-suite/" + c.input);
    const std::string pixels = CorpusPath("gif-suite/" + c.frame_pixels);
    if (!HaveTestData(gif) || !HaveTestData(pixels)) continue;
    Bytes file = ReadFileBytes(gif);
    ASSERT_GT(file.size(), 6u);
    std::copy_n("GIF87a", 6, file.begin());
    WriteFileBytes("case.gif", file);
    ASSERT_FALSE(LoadEnds("case.gif"));
    const Bytes rgba = ReadFileBytes(pixels);
    ASSERT_EQ(rgba.size(), size_t(4) * c.width * c.height);
    int compared = 0;
    for (int y = 0; y < std::min(c.height, 200); ++y) {
      for (int x = 0; x < std::min(c.width, 320); ++x) {
        const uint8_t* p = &rgba[4 * (size_t(y) * c.width + x)];
        if (p[3] != 255) continue;
        ++compared;
        const Rgb expected{static_cast<uint8_t>(p[0] / 4), static_cast<uint8_t>(p[1] / 4),
                           static_cast<uint8_t>(p[2] / 4)};
        ASSERT_EQ(Dac(static_cast<int>(At(x, y))), expected) << "at " << x << "," << y;
      }
    }
    EXPECT_GT(compared, 0);
  }
}

TEST_F(GifTest, SuiteCasesThatMustNotDecodeStopCleanly) {
  // invalid-code starts with a code beyond the table; overflow-codes and
  // overflow-codes-max have a minimum code size of 12 and 255. Each is decoded as far as
  // it goes (nothing), the call returns, and only the background fill is drawn.
  for (const char* name : {"invalid-code", "overflow-codes", "overflow-codes-max"}) {
    SCOPED_TRACE(name);
    SetMode(0);
    const std::string gif = CorpusPath(std::string("gif-suite/") + name + ".gif");
    if (!HaveTestData(gif)) continue;
    Bytes file = ReadFileBytes(gif);
    ASSERT_GT(file.size(), 6u);
    std::copy_n("GIF87a", 6, file.begin());
    WriteFileBytes("case.gif", file);
    ASSERT_FALSE(LoadEnds("case.gif"));
    EXPECT_EQ(At(0, 0), 7u) << "the image's first pixel is not drawn";
    EXPECT_EQ(platform::FreeFile(), 1) << "the file is closed";
  }
}

// ---- Pictures written by Pillow and ImageMagick ------------------------------------------

TEST_F(GifTest, PicturesOfOtherWritersAreDrawnWithTheirPalette) {
  struct Case {
    std::string writer;  // how the file is made
    int width, height, colours;
  };
  const Case cases[] = {
      {"pillow", 33, 17, 256},   // interlaced: Pillow interlaces from 16 rows on
      {"pillow", 320, 200, 256}, // the whole screen
      {"pillow", 7, 5, 16},      // not interlaced, a 16-entry table
      {"magick", 33, 17, 256},
      {"magick-interlaced", 41, 29, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.writer + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
    SetMode(0);
    const std::string w = std::to_string(c.width), h = std::to_string(c.height);
    if (c.writer == "pillow") {
      ASSERT_EQ(Shell(PillowTool() + " pillow GIF " + w + " " + h + " " +
                      std::to_string(c.colours) + " pic.gif"),
                0);
    } else {
      ASSERT_EQ(Shell(PillowTool() + " png " + w + " " + h + " pic.png"), 0);
      const std::string interlace = c.writer == "magick-interlaced" ? " -interlace GIF" : "";
      ASSERT_EQ(Shell("/usr/bin/convert pic.png -colors " + std::to_string(c.colours) + interlace +
                    " GIF87:pic.gif"),
                0);
    }
    const Bytes file = ReadFileBytes("pic.gif");
    ASSERT_EQ(std::string(file.begin(), file.begin() + 6), "GIF87a");
    const Picture expected = PillowPicture("pic.gif");
    ASSERT_EQ(expected.width, c.width);
    ASSERT_FALSE(LoadEnds("pic.gif"));
    int wrong = 0;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const Rgb e = expected.at(x, y);
        if (Dac(static_cast<int>(At(x, y))) != Rgb{uint8_t(e.r / 4), uint8_t(e.g / 4), uint8_t(e.b / 4)}) {
          ++wrong;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// ---- The decoder's own cases --------------------------------------------------------------

TEST_F(GifTest, InterlacedRowsLandInFourPasses) {
  // Left 10, top 20, height 16: the stored rows go to screen rows 20, 28, 24, 32, 22, 26,
  // 30, 34, 21, 23, ..., 35.
  SetMode(0);
  GifFile gif;
  gif.palette = DistinctPalette();
  gif.left = 10;
  gif.top = 20;
  gif.width = 3;
  gif.height = 16;
  gif.image_flags = 0x40;
  std::vector<uint16_t> stored;
  for (int i = 0; i < 16; ++i) stored.insert(stored.end(), 3, static_cast<uint16_t>(100 + i));
  gif.data = PackCodes(EncodeLzw(stored, 8, false));
  gif.Write("i.gif");
  ASSERT_FALSE(LoadEnds("i.gif"));
  const int rows[] = {20, 28, 24, 32, 22, 26, 30, 34, 21, 23, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 16; ++i) {
    for (int x = 10; x < 13; ++x) EXPECT_EQ(At(x, rows[i]), 100u + i) << "stored row " << i;
  }
  EXPECT_EQ(At(13, 20), 0u) << "the background fill, right of the image";
}

TEST_F(GifTest, CodeEqualToTheNextFreeCodeRepeatsTheLastStringAndItsFirstPixel) {
  SetMode(0);
  GifFile gif;
  gif.palette = DistinctPalette();
  gif.width = 3;
  gif.data = PackCodes({{256, 9}, {65, 9}, {258, 9}, {257, 9}});
  gif.Write("k.gif");
  ASSERT_FALSE(LoadEnds("k.gif"));
  EXPECT_EQ(At(0, 0), 65u);
  EXPECT_EQ(At(1, 0), 65u);
  EXPECT_EQ(At(2, 0), 65u);
  EXPECT_EQ(At(3, 0), 7u) << "row 0 is left of the fill";
}

TEST_F(GifTest, CodesGrowToTwelveBitsAndAFullTableKeepsDecoding) {
  // Noise of 256 colours fills the 4096 entries several times over: once with the table
  // kept full to the end, once with a clear code whenever it fills.
  std::mt19937 random(7);
  std::vector<uint16_t> pixels(320 * 200);
  for (auto& p : pixels) p = static_cast<uint16_t>(random() % 256);
  for (bool clear_when_full : {false, true}) {
    SCOPED_TRACE(clear_when_full ? "clear when full" : "table kept full");
    SetMode(0);
    GifFile gif;
    gif.palette = DistinctPalette();
    gif.width = 320;
    gif.height = 200;
    const Codes codes = EncodeLzw(pixels, 8, clear_when_full);
    ASSERT_EQ(std::count_if(codes.begin(), codes.end(), [](auto c) { return c.second == 12; }) > 1000,
              true);
    gif.data = PackCodes(codes);
    gif.Write("n.gif");
    ASSERT_FALSE(LoadEnds("n.gif"));
    int wrong = 0;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) wrong += At(x, y) != pixels[y * 320 + x];
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(GifTest, BackgroundFillStartsAtOneOneAndReachesTheLimits) {
  SetMode(0);
  GifFile gif;
  gif.palette = DistinctPalette();
  gif.background = 3;
  gif.left = 100;
  gif.top = 100;
  gif.data = PackCodes(EncodeLzw({9}, 8, false));
  gif.Write("b.gif");
  ASSERT_FALSE(LoadEnds("b.gif", 50, 40));
  struct Point {
    int x, y;
    uint32_t value;
  };
  const Point points[] = {{0, 0, 7},   {5, 0, 7},   {0, 5, 7},   {1, 1, 3},    {50, 40, 3},
                          {51, 40, 7}, {50, 41, 7}, {25, 20, 3}, {100, 100, 7}};
  for (const Point& p : points) EXPECT_EQ(At(p.x, p.y), p.value) << p.x << "," << p.y;
}

TEST_F(GifTest, LimitXCutsColumnsWhileRowsKeepTheImageWidth) {
  SetMode(0);
  GifFile gif;
  gif.palette = DistinctPalette();
  gif.width = 10;
  gif.height = 4;
  std::vector<uint16_t> pixels;
  for (int i = 0; i < 40; ++i) pixels.push_back(static_cast<uint16_t>(i + 1));
  gif.data = PackCodes(EncodeLzw(pixels, 8, false));
  gif.Write("x.gif");
  ASSERT_FALSE(LoadEnds("x.gif", 6, 200));
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 6; ++x) EXPECT_EQ(At(x, y), uint32_t(y * 10 + x + 1));
    EXPECT_EQ(At(7, y), 7u) << "beyond the limit and the fill";
  }
}

TEST_F(GifTest, LimitYEndsAfterTheCodeWhoseStringReachesIt) {
  // Rows 0 to 2 hold 1..12; the code after 11 is the next free code, the string 11, 11,
  // whose second pixel starts row 3 = limit y. That pixel is still drawn, and decoding
  // stops there: the codes 13 and 14 that follow are not drawn.
  SetMode(0);
  GifFile gif;
  gif.palette = DistinctPalette();
  gif.background = 0;
  gif.width = 4;
  gif.height = 10;
  Codes codes{{256, 9}};
  for (uint16_t v = 1; v <= 11; ++v) codes.push_back({v, 9});
  codes.push_back({268, 9});
  codes.push_back({13, 9});
  codes.push_back({14, 9});
  codes.push_back({257, 9});
  gif.data = PackCodes(codes);
  gif.Write("y.gif");
  ASSERT_FALSE(LoadEnds("y.gif", 320, 3));
  EXPECT_EQ(At(3, 2), 11u);
  EXPECT_EQ(At(0, 3), 11u);
  EXPECT_EQ(At(1, 3), 0u) << "background fill, not pixel 13";
  EXPECT_EQ(At(2, 3), 0u);
}

TEST_F(GifTest, InterlacedImageTallerThanTheLimitDrawsEveryRowAboveIt) {
  SetMode(0);
  GifFile gif;
  gif.palette = DistinctPalette();
  gif.background = 0;
  gif.width = 2;
  gif.height = 40;
  gif.image_flags = 0x40;
  std::vector<uint16_t> pixels;
  for (int y = 0; y < 40; ++y) pixels.insert(pixels.end(), 2, static_cast<uint16_t>(50 + y));
  gif.data = PackCodes(EncodeLzw(FileOrder(pixels, 2, 40, true), 8, false));
  gif.Write("t.gif");
  ASSERT_FALSE(LoadEnds("t.gif", 320, 20));
  for (int y = 0; y < 20; ++y) EXPECT_EQ(At(1, y), uint32_t(50 + y)) << "row " << y;
  EXPECT_EQ(At(1, 20), 0u) << "the fill's last row";
  for (int y = 21; y < 40; ++y) EXPECT_EQ(At(1, y), 7u) << "row " << y << " is below the limit";
}

TEST_F(GifTest, BrokenDataStopsDecodingAndKeepsWhatWasDrawn) {
  // Each stream starts with pixels 1, 2, 3 of a 6 x 1 image; what follows decides how
  // many of them are drawn. The call always returns with the file closed.
  struct Case {
    const char* what;
    Codes tail;          // codes after clear, 1, 2, 3 (9 bits wide unless given)
    bool terminated;     // the zero-length sub-block and trailer follow the data
    int minimum = 8;     // minimum code size
    uint16_t width = 6;  // image width
    int drawn;           // pixels of row 0 that show 1, 2, 3
  };
  const Case cases[] = {
      {"end code", {{257, 9}}, true, 8, 6, 3},
      {"zero-length sub-block before the end code", {}, true, 8, 6, 3},
      {"file ends before the end code", {}, false, 8, 6, 3},
      {"code beyond the next free code", {{300, 9}, {4, 9}}, true, 8, 6, 3},
      {"code after a clear that is no root", {{256, 9}, {258, 9}, {4, 9}}, true, 8, 6, 3},
      {"clear codes in a row count as one", {{256, 9}, {256, 9}, {4, 9}, {257, 9}}, true, 8, 6, 4},
      {"end code right after a clear", {{256, 9}, {257, 9}, {5, 9}}, true, 8, 6, 3},
      {"minimum code size 12", {}, true, 12, 6, 0},
      {"image width 0", {}, true, 8, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetMode(0);
    GifFile gif;
    gif.palette = DistinctPalette();
    gif.background = 0;
    gif.width = c.width;
    gif.minimum_code_size = static_cast<uint8_t>(c.minimum);
    Codes codes{{256, 9}, {1, 9}, {2, 9}, {3, 9}};
    codes.insert(codes.end(), c.tail.begin(), c.tail.end());
    gif.data = PackCodes(codes);
    gif.terminated = c.terminated;
    gif.Write("s.gif");
    ASSERT_FALSE(LoadEnds("s.gif"));
    EXPECT_EQ(platform::FreeFile(), 1);
    for (int x = 0; x < 6; ++x) {
      const uint32_t expected = x < std::min(c.drawn, 3) ? uint32_t(x + 1) : (x == 3 && c.drawn == 4 ? 4u : 7u);
      EXPECT_EQ(At(x, 0), expected) << "column " << x;
    }
  }
}

TEST_F(GifTest, PixelsTakeThePutPixelFormInEveryKindAndIgnoreTheColourKey) {
  // With a minimum code size of 11 the roots reach 2047; in 15- and 16-bit modes such
  // values reach the green bits of the packed pixel, as PutPixel packs them.
  const std::vector<uint16_t> values = {0, 5, 31, 32, 255, 256, 300, 1000, 2047};
  for (int16_t kind = 0; kind < 4; ++kind) {
    SCOPED_TRACE(kind);
    SetMode(kind, 320, 200, 0);
    for (size_t i = 0; i < values.size(); ++i) core::PutPixel(int16_t(i), 0, values[i]);
    const Screen expected = ReadScreen();

    SetMode(kind, 320, 200, 0);
    // A key equal to one of the pixels: PutPixel draws it all the same.
    core::SetTransparentKey(5);
    GifFile gif;
    gif.palette = DistinctPalette();
    gif.width = static_cast<uint16_t>(values.size());
    gif.minimum_code_size = 11;
    gif.data = PackCodes(EncodeLzw(values, 11, false));
    gif.Write("k.gif");
    ASSERT_FALSE(LoadEnds("k.gif"));
    EXPECT_EQ(core::GetVideoState().TransparentKey, 5) << "the key is as it was";
    const Screen drawn = ReadScreen();
    for (size_t i = 0; i < values.size(); ++i) {
      EXPECT_EQ(drawn.at(int(i), 0), expected.at(int(i), 0)) << "value " << values[i];
    }
  }
}

TEST_F(GifTest, ExtensionsBeforeTheImageAreSkipped) {
  SetMode(0);
  GifFile gif;
  gif.palette = DistinctPalette();
  gif.width = 2;
  // A comment and a block with two sub-blocks, one of which holds 2Ch and 21h bytes.
  gif.blocks = {0x21, 0xFE, 3, 'a', 'b', 'c', 0, 0x21, 0xFF, 2, 0x2C, 0x21, 1, 0x3B, 0};
  gif.data = PackCodes(EncodeLzw({17, 18}, 8, false));
  gif.Write("e.gif");
  ASSERT_FALSE(LoadEnds("e.gif"));
  EXPECT_EQ(At(0, 0), 17u);
  EXPECT_EQ(At(1, 0), 18u);
}

TEST_F(GifTest, GlobalTableGoesToTheDacDividedByFour) {
  SetMode(0);
  SetDac(4, Rgb{1, 2, 3});
  GifFile gif;
  gif.size_bits = 1;  // four entries
  gif.palette = {{255, 7, 8}, {4, 3, 252}, {128, 129, 130}, {0, 0, 0}};
  gif.data = PackCodes(EncodeLzw({1}, 2, false));
  gif.minimum_code_size = 2;
  gif.Write("d.gif");
  ASSERT_FALSE(LoadEnds("d.gif"));
  EXPECT_EQ(Dac(0), (Rgb{63, 1, 2}));
  EXPECT_EQ(Dac(1), (Rgb{1, 0, 63}));
  EXPECT_EQ(Dac(2), (Rgb{32, 32, 32}));
  EXPECT_EQ(Dac(3), (Rgb{0, 0, 0}));
  EXPECT_EQ(Dac(4), (Rgb{1, 2, 3})) << "registers beyond the table keep their colour";
}

TEST_F(GifTest, LargePictureCrossesBanksInA1024x768Mode) {
  SetMode(0, 1024, 768);
  std::mt19937 random(11);
  std::vector<uint16_t> pixels(700 * 500);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint16_t>((i / 3 + random() % 4) % 256);
  GifFile gif;
  gif.palette = DistinctPalette();
  gif.left = 300;
  gif.top = 250;
  gif.width = 700;
  gif.height = 500;
  gif.image_flags = 0x40;
  gif.data = PackCodes(EncodeLzw(FileOrder(pixels, 700, 500, true), 8, false));
  gif.Write("l.gif");
  ASSERT_FALSE(LoadEnds("l.gif", 1024, 768));
  int wrong = 0;
  for (int y = 0; y < 500; ++y) {
    for (int x = 0; x < 700; ++x) {
      if (300 + x < 1024 && 250 + y < 768) wrong += At(300 + x, 250 + y) != pixels[y * 700 + x];
    }
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
