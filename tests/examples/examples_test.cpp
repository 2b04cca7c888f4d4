// The example programs as a user runs them: shapes, slideshow and paint, built in this
// tree, run headless with a script and --dump in temporary folders. Their pictures are
// compared with the same drawing done here on a fresh emulated machine, with the pictures
// they were given, or with what the strokes of the script must leave.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "core/core.h"
#include "host/detail/display_image.h"
#include "platform/bmp_picture.h"
#include "platform/machine.h"
#include "svga/svga.h"

#include "examples/shapes/shapes_page.h"
#include "tests/support/program_files.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A picture as a BMP file holds it (8 bits with its palette, or 24 bits), rows from the top.
struct Picture {
  int width = 0, height = 0, bits = 0;
  uint8_t palette[256][3] = {};  // red, green, blue
  Bytes pixels;                  // width x bits / 8 bytes a row: indexes, or blue, green, red
  int Index(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  // Red, green and blue of a pixel, through the palette in 8-bit pictures.
  std::array<int, 3> Rgb(int x, int y) const {
    if (bits == 8) {
      const uint8_t* entry = palette[Index(x, y)];
      return {entry[0], entry[1], entry[2]};
    }
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
    return {p[2], p[1], p[0]};
  }
};

Bytes ReadBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

uint32_t U32(const Bytes& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24;
}

// Reads an uncompressed 8- or 24-bit BMP written bottom row first; false for anything else.
bool ReadBmp(const fs::path& path, Picture& picture) {
  const Bytes b = ReadBytes(path);
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return false;
  picture.width = static_cast<int32_t>(U32(b, 18));
  picture.height = static_cast<int32_t>(U32(b, 22));
  picture.bits = b[28];
  if (picture.width <= 0 || picture.height <= 0 || (picture.bits != 8 && picture.bits != 24))
    return false;
  const size_t row = static_cast<size_t>(picture.width) * picture.bits / 8;
  const size_t stride = (row + 3) & ~size_t{3};
  const size_t offset = U32(b, 10);
  if (b.size() < offset + stride * picture.height) return false;
  if (picture.bits == 8) {
    if (offset < 54 + 1024) return false;
    for (int i = 0; i < 256; ++i)
      for (int c = 0; c < 3; ++c) picture.palette[i][c] = b[54 + 4 * i + 2 - c];
  }
  picture.pixels.clear();
  for (int y = 0; y < picture.height; ++y) {
    const auto start = b.begin() + static_cast<std::ptrdiff_t>(
                                       offset + (picture.height - 1 - y) * stride);
    picture.pixels.insert(picture.pixels.end(), start, start + static_cast<std::ptrdiff_t>(row));
  }
  return true;
}

// What the emulated display shows now.
Picture FromDisplay() {
  const host::DisplayImage image = host::CaptureDisplay();
  Picture picture;
  picture.width = image.width;
  picture.height = image.height;
  picture.bits = image.bits;
  std::memcpy(picture.palette, image.palette, sizeof picture.palette);
  picture.pixels = image.pixels;
  return picture;
}

// Where two pictures first differ, as text; empty when they are alike in size, depth,
// palette and every pixel.
std::string Difference(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height || a.bits != b.bits)
    return "size " + std::to_string(a.width) + "x" + std::to_string(a.height) + "x" +
           std::to_string(a.bits) + " against " + std::to_string(b.width) + "x" +
           std::to_string(b.height) + "x" + std::to_string(b.bits);
  if (a.bits == 8 && std::memcmp(a.palette, b.palette, sizeof a.palette) != 0)
    return "palette";
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (a.Rgb(x, y) != b.Rgb(x, y) || (a.bits == 8 && a.Index(x, y) != b.Index(x, y)))
        return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
  return "";
}

// Whether each of red, green and blue lies within `slack` of the colour wanted.
bool Near(const std::array<int, 3>& rgb, int r, int g, int b, int slack = 8) {
  return std::abs(rgb[0] - r) <= slack && std::abs(rgb[1] - g) <= slack &&
         std::abs(rgb[2] - b) <= slack;
}

using program_files::Quote;

class ExampleTest : public ::testing::Test {
 protected:

  // Runs a program in the test folder and gives its exit code; its standard error is kept
  // in err_.
  int Run(const std::string& program, const std::string& arguments) {
    const std::string command = "cd " + Quote(dir_.string()) + " && " + Quote(program) + " " +
                                arguments + " </dev/null >/dev/null 2>" +
                                Quote((dir_ / "err.txt").string());
    const int status = std::system(command.c_str());
    const Bytes err = ReadBytes(dir_ / "err.txt");
    err_.assign(err.begin(), err.end());
    fs::remove(dir_ / "err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Runs the program headless with the script and reads its dump.
  int RunScripted(const std::string& program, const std::string& script,
                  const std::string& arguments, Picture& dump) {
    const std::string text = script + "\n";
    WriteBytes(dir_ / "script.txt", Bytes(text.begin(), text.end()));
    fs::remove(dir_ / "dump.bmp");
    const int code = Run(program, "--headless --script script.txt --dump dump.bmp " + arguments);
    if (!ReadBmp(dir_ / "dump.bmp", dump)) ADD_FAILURE() << "no dump: " << err_;
    return code;
  }

  test_support::TempFolder folder_{"kardo-examples"};
  const fs::path dir_ = folder_.path();
  std::string err_;
};

// ---------------------------------------------------------------------------------------
// shapes

// The page as shapes draws it, on a fresh machine.
Picture ShapesPage(int page) {
  platform::ResetMachine(platform::SvgaProfile());
  svga::ResetGraphics();
  shapes::DrawPage(page);
  return FromDisplay();
}

// The script that steps from the first page: one key per line.
std::string Keys(std::initializer_list<const char*> keys) {
  std::string script;
  int tick = 0;
  for (const char* key : keys) script += std::to_string(tick++) + " key " + key + "\n";
  return script;
}

TEST_F(ExampleTest, ShapesShowsEachPixelKindOnAPageOfItsOwn) {
  for (int page = 0; page < 4; ++page) {
    SCOPED_TRACE("page " + std::to_string(page + 1));
    std::string script;
    for (int i = 0; i < page; ++i) script += std::to_string(i) + " key space\n";
    Picture dump;
    // The script runs out while the page waits for a key: the program ends there.
    ASSERT_EQ(RunScripted(SHAPES_BIN, script, "", dump), 0) << err_;
    EXPECT_EQ(Difference(dump, ShapesPage(page)), "");
    // Independently of the drawing above: the mode's depth, and colours where they must be.
    EXPECT_EQ(dump.width, 640);
    EXPECT_EQ(dump.height, 480);
    EXPECT_EQ(dump.bits, page == 0 ? 8 : 24);
    EXPECT_TRUE(Near(dump.Rgb(560, 330), 255, 255, 85));  // the yellow filled circle
    EXPECT_TRUE(Near(dump.Rgb(560, 295), 0, 170, 170));   // the cyan one around it
    EXPECT_TRUE(Near(dump.Rgb(100, 230), 170, 0, 0));     // the red box
    EXPECT_TRUE(Near(dump.Rgb(16, 40), 85, 85, 255));     // the solid line's first point
    EXPECT_TRUE(Near(dump.Rgb(630, 300), 0, 0, 0));       // the cleared page
    if (page == 0) {
      EXPECT_EQ(dump.Index(560, 330), 14);
      EXPECT_EQ(dump.Index(64 + 2 * 200, 430), 200);  // the palette strip
    } else {
      EXPECT_TRUE(Near(dump.Rgb(64 + 2 * 200, 420), 200, 0, 0));  // the red ramp
      EXPECT_TRUE(Near(dump.Rgb(64 + 2 * 200, 428), 0, 200, 0));  // green
      EXPECT_TRUE(Near(dump.Rgb(64 + 2 * 200, 436), 0, 0, 200));  // blue
    }
  }
}

TEST_F(ExampleTest, ShapesStepsBothWaysAndEndsOnQuitOrAfterTheLastPage) {
  struct Case {
    std::string script;
    int page;  // the page shown at the end; -1 for the text screen
  };
  const Case cases[] = {
      {Keys({"space", "enter", "backspace"}), 1},
      {Keys({"right", "pgdn", "right", "left", "pgup"}), 1},
      {Keys({"backspace", "x", "space"}), 1},  // nothing before the first page; x does nothing
      {Keys({"space", "space", "space"}), 3},
      {Keys({"space", "space", "space", "space"}), -1},
      {Keys({"space", "q"}), -1},
      {Keys({"esc"}), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Picture dump;
    ASSERT_EQ(RunScripted(SHAPES_BIN, c.script, "", dump), 0) << err_;
    if (c.page < 0) {
      EXPECT_NE(dump.height, 480);  // the text screen, drawn in its font
    } else {
      EXPECT_EQ(Difference(dump, ShapesPage(c.page)), "");
    }
  }
}

// ---------------------------------------------------------------------------------------
// slideshow

// An 8-bit picture: its indexes, top row first, and its 256 colours.
struct Indexed {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  uint8_t rgb[256][3] = {};
  int At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

Indexed MakeIndexed(int width, int height, int seed) {
  Indexed picture;
  picture.width = width;
  picture.height = height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      picture.pixels.push_back(static_cast<uint8_t>(1 + (x * 7 + y * 13 + seed) % 250));
  for (int i = 0; i < 256; ++i) {
    picture.rgb[i][0] = static_cast<uint8_t>(i * 3 + seed);
    picture.rgb[i][1] = static_cast<uint8_t>(255 - i + seed * 5);
    picture.rgb[i][2] = static_cast<uint8_t>(i * 11 + seed * 3);
  }
  return picture;
}

void Put16(Bytes& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
  Put16(b, at, v);
  Put16(b, at + 2, v >> 16);
}

// An 8-bit BMP; its width is a multiple of four, so its rows carry no padding.
Bytes BmpFile(const Indexed& p) {
  Bytes b(1078 + static_cast<size_t>(p.width) * p.height);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, static_cast<uint32_t>(b.size()));
  Put32(b, 10, 1078);
  Put32(b, 14, 40);
  Put32(b, 18, static_cast<uint32_t>(p.width));
  Put32(b, 22, static_cast<uint32_t>(p.height));
  Put16(b, 26, 1);
  Put16(b, 28, 8);
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) b[54 + 4 * i + 2 - c] = p.rgb[i][c];
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      b[1078 + static_cast<size_t>(p.height - 1 - y) * p.width + x] =
          static_cast<uint8_t>(p.At(x, y));
  return b;
}

// A GIF87a picture at (0, 0) with a global table of 256 colours. Every pixel code follows
// a clear code, so the codes stay 9 bits wide and need no table.
Bytes GifFile(const Indexed& p, uint8_t background) {
  Bytes b = {'G', 'I', 'F', '8', '7', 'a', 0, 0, 0, 0, 0xF7, background, 0};
  Put16(b, 6, static_cast<uint32_t>(p.width));
  Put16(b, 8, static_cast<uint32_t>(p.height));
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) b.push_back(p.rgb[i][c]);
  Bytes descriptor = {0x2C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8};
  Put16(descriptor, 5, static_cast<uint32_t>(p.width));
  Put16(descriptor, 7, static_cast<uint32_t>(p.height));
  b.insert(b.end(), descriptor.begin(), descriptor.end());
  Bytes data;
  uint32_t bits = 0, count = 0;
  const auto code = [&](uint32_t value) {
    bits |= value << count;
    for (count += 9; count >= 8; count -= 8, bits >>= 8) data.push_back(static_cast<uint8_t>(bits));
  };
  for (uint8_t pixel : p.pixels) {
    code(256);
    code(pixel);
  }
  code(257);
  if (count > 0) data.push_back(static_cast<uint8_t>(bits));
  for (size_t at = 0; at < data.size(); at += 255) {
    const size_t length = std::min<size_t>(255, data.size() - at);
    b.push_back(static_cast<uint8_t>(length));
    b.insert(b.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
             data.begin() + static_cast<std::ptrdiff_t>(at + length));
  }
  b.push_back(0);
  b.push_back(0x3B);
  return b;
}

// A 256-colour PCX picture, its rows coded in runs where pixels repeat or must be (values
// of 192 and above), and literally elsewhere.
Bytes PcxFile(const Indexed& p) {
  Bytes b(128);
  b[0] = 10;
  b[1] = 5;
  b[2] = 1;
  b[3] = 8;
  Put16(b, 8, static_cast<uint32_t>(p.width - 1));
  Put16(b, 10, static_cast<uint32_t>(p.height - 1));
  b[65] = 1;
  Put16(b, 66, static_cast<uint32_t>(p.width));
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width;) {
      int run = 1;
      while (x + run < p.width && run < 63 && p.At(x + run, y) == p.At(x, y)) ++run;
      const uint8_t v = static_cast<uint8_t>(p.At(x, y));
      if (run > 1 || v >= 192) {
        b.push_back(static_cast<uint8_t>(192 + run));
      }
      b.push_back(v);
      x += run;
    }
  }
  b.push_back(12);
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) b.push_back(p.rgb[i][c]);
  return b;
}

// A 24-bit BMP of blue, green and red rows; its width is a multiple of four.
Bytes Bmp24File(int width, int height) {
  Bytes b(54 + static_cast<size_t>(width) * height * 3);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, static_cast<uint32_t>(b.size()));
  Put32(b, 10, 54);
  Put32(b, 14, 40);
  Put32(b, 18, static_cast<uint32_t>(width));
  Put32(b, 22, static_cast<uint32_t>(height));
  Put16(b, 26, 1);
  Put16(b, 28, 24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* at = &b[54 + (static_cast<size_t>(height - 1 - y) * width + x) * 3];
      at[0] = static_cast<uint8_t>(40 + x * 3);  // blue
      at[1] = static_cast<uint8_t>(y * 5);        // green
      at[2] = 200;                                // red
    }
  return b;
}

// Checks that the dump shows the picture at (0, 0) of a `width` x `height` mode, every
// pixel around it black, and the colours of every index the picture uses as the reader
// puts them into the DAC.
void ExpectShown(const Picture& dump, const Indexed& p, uint8_t (*dac)(uint8_t), int width = 320,
                 int height = 200) {
  ASSERT_EQ(dump.width, width);
  ASSERT_EQ(dump.height, height);
  ASSERT_EQ(dump.bits, 8);
  int wrong = 0;
  for (int y = 0; y < dump.height; ++y) {
    for (int x = 0; x < dump.width; ++x) {
      if (x < p.width && y < p.height) {
        if (dump.Index(x, y) != p.At(x, y) && ++wrong <= 5)
          ADD_FAILURE() << "(" << x << ", " << y << ") is " << dump.Index(x, y) << ", not "
                        << p.At(x, y);
      } else if (dump.Rgb(x, y) != std::array<int, 3>{0, 0, 0} && ++wrong <= 5) {
        ADD_FAILURE() << "(" << x << ", " << y << ") beside the picture is not black: index "
                      << dump.Index(x, y);
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  for (uint8_t index : p.pixels)
    for (int c = 0; c < 3; ++c)
      ASSERT_EQ(dump.palette[index][c], platform::WidenDacComponent(dac(p.rgb[index][c])))
          << "colour " << int(index) << " component " << c;
}

uint8_t BmpDac(uint8_t v) { return static_cast<uint8_t>((v & 0xF8) / 4); }
uint8_t GifDac(uint8_t v) { return static_cast<uint8_t>(v / 4); }
// The divisor is 4.05 in single precision, a little above 4.05; the quotient is exact.
uint8_t PcxDac(uint8_t v) { return static_cast<uint8_t>(v / static_cast<double>(4.05f)); }

class SlideshowTest : public ExampleTest {
 protected:
  void SetUp() override {
    ExampleTest::SetUp();
    WriteBytes(dir_ / "one.bmp", BmpFile(bmp_));
    WriteBytes(dir_ / "two.gif", GifFile(gif_, kGifBackground));
    WriteBytes(dir_ / "three.pcx", PcxFile(pcx_));
  }
  // Runs the show of the three pictures and checks that it ends showing picture `shown`.
  void ExpectShow(const std::string& script, int shown) {
    SCOPED_TRACE(script);
    Picture dump;
    ASSERT_EQ(RunScripted(SLIDESHOW_BIN, script, "one.bmp two.gif three.pcx", dump), 0) << err_;
    switch (shown) {
      case 0: return ExpectShown(dump, bmp_, BmpDac);
      case 1: return ExpectShown(dump, gif_, GifDac);
      case 2:
        // Colour 0 keeps its colour through a PCX picture: black, as the show left it, not
        // the colour 0 of the picture before.
        EXPECT_EQ(dump.palette[0][0] + dump.palette[0][1] + dump.palette[0][2], 0);
        return ExpectShown(dump, pcx_, PcxDac);
      default: EXPECT_EQ(dump.height, 400);  // the text screen
    }
  }

  static constexpr uint8_t kGifBackground = 9;
  const Indexed bmp_ = MakeIndexed(40, 30, 0);
  const Indexed gif_ = MakeIndexed(33, 17, 1);
  const Indexed pcx_ = [] {
    // Runs of equal pixels, and pixels of 192 and above, which only a run can carry.
    Indexed p = MakeIndexed(22, 9, 2);
    for (int x = 3; x < 15; ++x) p.pixels[2 * 22 + x] = 77;
    for (int x = 0; x < 22; ++x) p.pixels[5 * 22 + x] = static_cast<uint8_t>(192 + x);
    return p;
  }();
};

TEST_F(SlideshowTest, ShowsEachPictureWithItsColoursInTurn) {
  ExpectShow("", 0);
  ExpectShow(Keys({"space"}), 1);
  ExpectShow(Keys({"space", "enter"}), 2);
}

TEST_F(SlideshowTest, StepsBackAndEndsOnQuitOrAfterTheLastPicture) {
  ExpectShow(Keys({"right", "pgdn", "left"}), 1);
  ExpectShow(Keys({"space", "backspace"}), 0);  // the BMP's colours come back with it
  ExpectShow(Keys({"pgup", "x", "space"}), 1);  // nothing before the first; x does nothing
  ExpectShow(Keys({"space", "space", "space"}), -1);
  ExpectShow(Keys({"q"}), -1);
}

// Each picture in the mode kardo-view would pick for it: a 24-bit picture in the deepest
// depth of the smallest resolution that holds it, a larger palette picture in the smallest
// 8-bit mode that holds it, and a picture that fills its mode whole.
TEST_F(SlideshowTest, ShowsEachPictureInItsOwnModeOnBlack) {
  WriteBytes(dir_ / "true.bmp", Bmp24File(52, 21));
  const Indexed large = MakeIndexed(420, 310, 3);  // over 400 x 300: 512 x 384
  WriteBytes(dir_ / "large.bmp", BmpFile(large));
  const Indexed whole = MakeIndexed(320, 200, 4);
  WriteBytes(dir_ / "whole.bmp", BmpFile(whole));
  const std::string files = "true.bmp large.bmp whole.bmp one.bmp";

  Picture dump;
  ASSERT_EQ(RunScripted(SLIDESHOW_BIN, "", files, dump), 0) << err_;
  ASSERT_EQ(dump.bits, 24);  // what a 32-bit mode dumps
  ASSERT_EQ(dump.width, 320);
  ASSERT_EQ(dump.height, 200);
  int wrong = 0;
  for (int y = 0; y < dump.height; ++y)
    for (int x = 0; x < dump.width; ++x) {
      const std::array<int, 3> want =
          x < 52 && y < 21 ? std::array<int, 3>{200, y * 5, 40 + x * 3} : std::array<int, 3>{0, 0, 0};
      if (dump.Rgb(x, y) != want && ++wrong <= 5)
        ADD_FAILURE() << "(" << x << ", " << y << ") is " << dump.Rgb(x, y)[0] << " "
                      << dump.Rgb(x, y)[1] << " " << dump.Rgb(x, y)[2];
    }
  EXPECT_EQ(wrong, 0);

  ASSERT_EQ(RunScripted(SLIDESHOW_BIN, Keys({"space"}), files, dump), 0) << err_;
  ExpectShown(dump, large, BmpDac, 512, 384);
  ASSERT_EQ(RunScripted(SLIDESHOW_BIN, Keys({"space", "space"}), files, dump), 0) << err_;
  ExpectShown(dump, whole, BmpDac);
  // Back in 320 x 200 x 8 after a larger mode, and back from 32 bits to 8.
  ASSERT_EQ(RunScripted(SLIDESHOW_BIN, Keys({"space", "space", "space"}), files, dump), 0);
  ExpectShown(dump, bmp_, BmpDac);
  ASSERT_EQ(RunScripted(SLIDESHOW_BIN, Keys({"space", "space", "backspace", "backspace"}), files,
                        dump),
            0);
  EXPECT_EQ(dump.bits, 24);
}

// A picture that its reader refuses is left out with a line that says why, and the show
// goes on with the others; with none left it ends at once, with exit code 1.
TEST_F(SlideshowTest, SkipsAPictureItsReaderRefusesWithALineNamingIt) {
  const std::string gif89 = "GIF89a";
  WriteBytes(dir_ / "new.gif", Bytes(gif89.begin(), gif89.end()));
  WriteBytes(dir_ / "new.pcx", Bytes(128, 0));
  Picture dump;
  ASSERT_EQ(RunScripted(SLIDESHOW_BIN, Keys({"space"}), "one.bmp new.gif new.pcx two.gif", dump), 0)
      << err_;
  ExpectShown(dump, gif_, GifDac);
  EXPECT_NE(err_.find("slideshow: new.gif: Not a GIF87a file.(GIF89a); skipped\n"),
            std::string::npos)
      << err_;
  EXPECT_NE(err_.find("slideshow: new.pcx: Unknown type.; skipped\n"), std::string::npos) << err_;
  EXPECT_EQ(Run(SLIDESHOW_BIN, "--headless new.gif"), 1);
  EXPECT_NE(err_.find("new.gif: Not a GIF87a file.(GIF89a)"), std::string::npos) << err_;
}

// The first bytes of a refused file are quoted escaped: no file colours the terminal.
TEST_F(SlideshowTest, AQuotedFileIsShownEscaped) {
  const std::string hostile = std::string("GIF\x1b[31\x07\r\xff\0", 10);
  WriteBytes(dir_ / "bad.gif", Bytes(hostile.begin(), hostile.end()));
  Picture dump;
  ASSERT_EQ(RunScripted(SLIDESHOW_BIN, "", "bad.gif one.bmp", dump), 0) << err_;
  EXPECT_NE(err_.find("slideshow: bad.gif: Not a GIF87a file.(GIF\\x1B[3); skipped\n"),
            std::string::npos)
      << err_;
  for (const char c : err_)
    EXPECT_TRUE((c >= 0x20 && c < 0x7F) || c == '\n') << int(static_cast<unsigned char>(c));
}

TEST_F(SlideshowTest, RefusesABadCommandLineBeforeCreatingAnything) {
  EXPECT_EQ(Run(SLIDESHOW_BIN, "--headless"), 2);
  EXPECT_NE(err_.find("no picture"), std::string::npos) << err_;
  EXPECT_EQ(Run(SLIDESHOW_BIN, "--headless notes.txt"), 2);
  EXPECT_EQ(Run(SLIDESHOW_BIN, "--headless one.bmp missing.gif"), 1);
  EXPECT_NE(err_.find("missing.gif"), std::string::npos) << err_;
  EXPECT_FALSE(fs::exists(dir_ / "missing.gif"));
}

// ---------------------------------------------------------------------------------------
// picture-info

// One line per file in the order given, on past the bad ones; exit code 1 when any was bad.
TEST_F(SlideshowTest, PictureInfoDescribesEachFileAndGoesOnPastBadOnes) {
  const std::string gif89 = "GIF89a";
  WriteBytes(dir_ / "new.gif", Bytes(gif89.begin(), gif89.end()));
  WriteBytes(dir_ / "true.bmp", Bmp24File(52, 21));
  const auto run = [this](const std::string& arguments, std::string& out) {
    const std::string command = "cd " + Quote(dir_.string()) + " && " + Quote(PICTURE_INFO_BIN) +
                                " " + arguments + " >out.txt 2>/dev/null";
    const int status = std::system(command.c_str());
    const Bytes bytes = ReadBytes(dir_ / "out.txt");
    out.assign(bytes.begin(), bytes.end());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  std::string out;
  EXPECT_EQ(run("two.gif new.gif one.bmp missing.pcx true.bmp three.pcx", out), 1);
  EXPECT_EQ(out,
            "two.gif: GIF87a 33 x 17, 8 bits, 256 colours\n"
            "new.gif: Not a GIF87a file.(GIF89a)\n"
            "one.bmp: BMP 40 x 30, 8 bits, 256 colours\n"
            "missing.pcx: File not found\n"
            "true.bmp: BMP 52 x 21, 24 bits, 16777216 colours\n"
            "three.pcx: PCX 22 x 9, 8 bits, 256 colours\n");
  EXPECT_FALSE(fs::exists(dir_ / "missing.pcx"));
  // A folder is said to be one, whatever its name.
  fs::create_directory(dir_ / "pictures");
  fs::create_directory(dir_ / "album.gif");
  EXPECT_EQ(run("pictures album.gif one.bmp", out), 1);
  EXPECT_EQ(out,
            "pictures: a folder, not a picture file\n"
            "album.gif: a folder, not a picture file\n"
            "one.bmp: BMP 40 x 30, 8 bits, 256 colours\n");
  EXPECT_EQ(run("one.bmp three.pcx", out), 0);
  EXPECT_EQ(run("", out), 2);
}

// ---------------------------------------------------------------------------------------
// paint

// The arrow cursor, one word per row, bit 15 leftmost: a set outside bit leaves the
// picture, a set inside bit is white, and the rest of the arrow is its black outline.
constexpr uint16_t kArrowOutside[16] = {0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF,
                                        0x00FF, 0x007F, 0x003F, 0x003F, 0x01FF, 0x10FF,
                                        0x30FF, 0xF87F, 0xF87F, 0xFC7F};
constexpr uint16_t kArrowInside[16] = {0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00,
                                       0x7E00, 0x7F00, 0x7F80, 0x7800, 0x6C00, 0x4600,
                                       0x0600, 0x0300, 0x0300, 0x0000};

struct Box {
  int x1, y1, x2, y2;  // inclusive
  bool Holds(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

// The canvas (below the 24-pixel bar) after the painting script: white paper, the pen's
// 3-pixel band in colour 4 from (100, 245) to (400, 245), and the eraser's 13-pixel band
// from (200, 220) to (200, 280) through it. The pen passes under the cursor where it
// stands at the start, (320, 240): a cursor drawn over and then taken away with a stale
// background would cut the band there.
constexpr Box kPen = {99, 244, 401, 246};
constexpr Box kEraser = {194, 214, 206, 286};
int CanvasAt(int x, int y) { return kPen.Holds(x, y) && !kEraser.Holds(x, y) ? 4 : 15; }

constexpr const char* kPainting =
    "0 key 4\n"
    "2 mouse 100 245 1\n3 mouse 200 245 1\n4 mouse 300 245 1\n5 mouse 400 245 1\n"
    "6 mouse 400 245 0\n"
    "7 mouse 200 220 2\n8 mouse 200 280 2\n9 mouse 400 300 0\n"
    "10 key f2\n"
    "13 mouse 500 400 0\n";

// Checks the canvas of a picture against CanvasAt, with the arrow cursor at `cursor_x`,
// `cursor_y` (none when negative).
void ExpectCanvas(const Picture& p, int cursor_x, int cursor_y) {
  ASSERT_EQ(p.width, 640);
  ASSERT_EQ(p.height, 480);
  ASSERT_EQ(p.bits, 8);
  int wrong = 0;
  for (int y = 24; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      int want = CanvasAt(x, y);
      const int cx = x - cursor_x, cy = y - cursor_y;
      if (cursor_x >= 0 && cx >= 0 && cx < 16 && cy >= 0 && cy < 16) {
        const int bit = 15 - cx;
        if (!((kArrowOutside[cy] >> bit) & 1)) want = (kArrowInside[cy] >> bit) & 1 ? 15 : 0;
      }
      if (p.Index(x, y) != want && ++wrong <= 5)
        ADD_FAILURE() << "(" << x << ", " << y << ") is " << p.Index(x, y) << ", not " << want;
    }
  }
  EXPECT_EQ(wrong, 0);
  // The colours: black, the chosen dark red, and the white paper.
  EXPECT_TRUE(Near(p.Rgb(0, 479) /* paper */, 255, 255, 255, 0));
  EXPECT_EQ((std::array<uint8_t, 3>{p.palette[0][0], p.palette[0][1], p.palette[0][2]}),
            (std::array<uint8_t, 3>{0, 0, 0}));
  EXPECT_EQ((std::array<uint8_t, 3>{p.palette[4][0], p.palette[4][1], p.palette[4][2]}),
            (std::array<uint8_t, 3>{170, 0, 0}));
}

TEST_F(ExampleTest, PaintDrawsErasesAndSavesThePictureWithoutTheCursor) {
  Picture dump;
  ASSERT_EQ(RunScripted(PAINT_BIN, kPainting, "--ticks 16", dump), 0) << err_;
  // The last change was the save; the pointer moved on afterwards without one, and the
  // cursor followed it on the page shown.
  ExpectCanvas(dump, 500, 400);
  // The bar: colour 4 chosen, framed in white.
  EXPECT_EQ(dump.Index(4 + 20 * 4 - 3, 1), 15);
  EXPECT_EQ(dump.Index(4 + 20 * 4 + 8, 12), 4);
  EXPECT_EQ(dump.Index(4 + 20 * 6 - 3, 1), 7);  // the bar beside it
  // F2 saved the hidden page: the same picture, with no cursor on it.
  Picture saved;
  ASSERT_TRUE(ReadBmp(dir_ / "paint00.bmp", saved));
  ExpectCanvas(saved, -1, -1);
  EXPECT_FALSE(fs::exists(dir_ / "paint01.bmp"));

  // One change more flips once more: the other page, which must hold the same picture,
  // with the cursor carried over to it. The save takes the next free name.
  const std::string more = std::string(kPainting) + "14 key 4\n";
  ASSERT_EQ(RunScripted(PAINT_BIN, more, "--ticks 16", dump), 0) << err_;
  ExpectCanvas(dump, 500, 400);
  ASSERT_TRUE(ReadBmp(dir_ / "paint01.bmp", saved));
  ExpectCanvas(saved, -1, -1);
}

TEST_F(ExampleTest, PaintFillsTheAreaUnderThePointerOnBothPages) {
  // A band across the paper, then the middle button fills the paper around it in colour
  // 9, and g at another place fills that area again in colour 2; a colour key after it
  // flips once more, so the other page is shown too.
  const std::string script =
      "0 key 4\n2 mouse 100 245 1\n3 mouse 400 245 1\n4 mouse 400 245 0\n"
      "5 key 9\n6 mouse 300 100 4\n7 mouse 300 100 0\n8 mouse 500 400 0\n"
      "9 key 2\n10 key g\n12 key 5\n";
  for (int ticks : {11, 13}) {
    SCOPED_TRACE(ticks);
    Picture dump;
    ASSERT_EQ(RunScripted(PAINT_BIN, script, "--ticks " + std::to_string(ticks), dump), 0) << err_;
    int wrong = 0;
    for (int y = 24; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) {
        if (Box{500, 400, 515, 415}.Holds(x, y)) continue;  // the cursor
        const int want = Box{99, 244, 401, 246}.Holds(x, y) ? 4 : 2;
        wrong += dump.Index(x, y) != want;
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(dump.Index(4 + 20 * 10 - 3, 1), 7);  // the bar is not filled
  }
}

TEST_F(ExampleTest, PaintStartsANewPictureOnBothPagesAndQuitsToTheTextScreen) {
  // Strokes, then "n" for a new picture, then two more flips (colour keys), so that both
  // pages have been shown since.
  const std::string script = std::string(kPainting) + "14 key n\n15 key 2\n16 key 3\n";
  for (int ticks : {15, 16, 17}) {
    SCOPED_TRACE(ticks);
    Picture dump;
    ASSERT_EQ(RunScripted(PAINT_BIN, script, "--ticks " + std::to_string(ticks), dump), 0)
        << err_;
    int wrong = 0;
    for (int y = 24; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        if (!Box{500, 400, 515, 415}.Holds(x, y) && dump.Index(x, y) != 15) ++wrong;
    EXPECT_EQ(wrong, 0);
  }
  Picture dump;
  ASSERT_EQ(RunScripted(PAINT_BIN, std::string(kPainting) + "14 key q\n", "", dump), 0) << err_;
  EXPECT_NE(dump.height, 480);
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------------------
// The README's smallest program, built from the README as it stands.

TEST_F(ExampleTest, TheReadmesSmallestProgramDrawsItsBoxAndText) {
  Picture dump;
  // No input: the program ends at its wait for a key, with the picture on the screen.
  ASSERT_EQ(RunScripted(README_HELLO_BIN, "", "", dump), 0) << err_;
  ASSERT_EQ(dump.width, 320);
  ASSERT_EQ(dump.height, 200);
  EXPECT_EQ(dump.Index(10, 10), 14);   // the yellow box's corners
  EXPECT_EQ(dump.Index(100, 50), 14);
  EXPECT_EQ(dump.Index(101, 50), 0);
  EXPECT_TRUE(Near(dump.Rgb(50, 30), 255, 255, 85, 0));
  int white = 0;  // the text's glyph pixels below the box
  for (int y = 60; y < 68; ++y)
    for (int x = 10; x < 50; ++x) white += dump.Index(x, y) == 15;
  EXPECT_GT(white, 40);
  EXPECT_EQ(Run(README_HELLO_BIN, "--help"), 0);
  EXPECT_EQ(Run(README_HELLO_BIN, "--bogus"), 2);
  EXPECT_NE(err_.find("usage: hello"), std::string::npos) << err_;
}

}  // namespace

namespace {

// The smallest program of host/program.h's comment, built from the header as it stands.
TEST_F(ExampleTest, TheProgramHeadersSampleBuildsAndDraws) {
  Picture dump;
  ASSERT_EQ(RunScripted(PROGRAM_H_SAMPLE_BIN, "", "", dump), 0) << err_;
  ASSERT_EQ(dump.width, 320);
  EXPECT_EQ(dump.Index(10, 10), 14);
  EXPECT_EQ(dump.Index(100, 50), 14);
  EXPECT_EQ(dump.Index(101, 50), 0);
  EXPECT_EQ(dump.Index(9, 10), 0);
}

}  // namespace
