// The calls a program asks the layer with instead of ending: the mode list, HasMode,
// TrySetMode and its reason, the picture's mode, the palette, and the default reset.
#include <ostream>
#include <string>
#include <vector>

#include "core/core.h"
#include "mouse/mouse.h"
#include "platform/files.h"
#include "platform/mouse_driver.h"
#include "platform/ports.h"
#include "platform/vbe.h"
#include "svga/svga.h"
#include "tests/svga/svga_fixture.h"

namespace {

using svga_test::Adapter;
using svga_test::Mode;
using svga_test::SvgaTest;
using svga_test::WithMasks;

// An adapter with one of each kind of mode that the search must tell apart.
platform::AdapterProfile Mixed() {
  // Two entries share 640 x 480 at 8 bits, and only the memory model tells them apart. 0x113 is
  // the only 800 x 600 mode at 16 bits and has 5-5-5 masks, so a search that skipped the masks
  // would take it. No mode is 768 high, which lets the tests ask for sizes that must be refused.
  return Adapter({Mode(0x101, 640, 480, 8), Mode(0x102, 640, 480, 8, 3) /* planar */,
                  Mode(0x110, 640, 480, 15), Mode(0x111, 640, 480, 16), Mode(0x112, 640, 480, 24),
                  WithMasks(Mode(0x113, 800, 600, 16), 5, 5, 5), Mode(0x115, 800, 600, 32),
                  Mode(0x150, 320, 200, 8)});
}

TEST_F(SvgaTest, ModesListsEveryModeOfTheAdapterInNumberOrder) {
  Boot(Mixed());
  const std::vector<svga::ModeInfo> modes = svga::Modes();
  ASSERT_EQ(modes.size(), 8u);
  EXPECT_EQ(modes[0].number, 0x101);
  EXPECT_EQ(modes[1].number, 0x102);  // planar: listed, though no mode set takes it
  EXPECT_EQ(modes[4].bits, 24);
  EXPECT_EQ(modes[6].width, 800);
  EXPECT_EQ(modes[6].height, 600);
  EXPECT_EQ(modes[6].bits, 32);
  // The same modes, in the same order, as the descriptions give them.
  for (size_t n = 0; n < modes.size(); ++n) {
    const std::string text = svga::ModeDescription(static_cast<int16_t>(n));
    EXPECT_EQ(text.substr(0, text.find(' ')),
              std::to_string(modes[n].width) + "x" + std::to_string(modes[n].height));
  }
  EXPECT_TRUE(platform::Display().text_mode);  // asking sets nothing
}

TEST_F(SvgaTest, WithoutVbeNothingIsListedOrSetAndTheProgramGoesOn) {
  platform::AdapterProfile none = Adapter({});
  none.vbe = false;
  Boot(none);
  EXPECT_TRUE(svga::Modes().empty());
  // This is the one size that mode 13h serves when VBE is there but does not list it; without VBE
  // even that is refused.
  EXPECT_FALSE(svga::HasMode(320, 200, 8));
  EXPECT_FALSE(svga::TrySetMode(320, 200, 8));
  EXPECT_NE(svga::LastModeError().find("VESA not supported"), std::string::npos);
  EXPECT_TRUE(host.lines.empty());
  EXPECT_EQ(host.await_calls, 0);
}

struct HasCase {
  int16_t width, height, bits;
  bool has;
};
void PrintTo(const HasCase& c, std::ostream* os) {
  *os << c.width << "x" << c.height << "x" << c.bits;
}
class HasModeTable : public SvgaTest, public ::testing::WithParamInterface<HasCase> {};

TEST_P(HasModeTable, AnswersAsTheModeSetWouldAndTrySetModeFollowsIt) {
  const HasCase& c = GetParam();
  Boot(Mixed());
  // HasMode is asked first, while the text screen is still up, so the next check can show that
  // asking changed nothing. After TrySetMode the result, the display and the reason must all
  // agree.
  EXPECT_EQ(svga::HasMode(c.width, c.height, c.bits), c.has);
  EXPECT_TRUE(platform::Display().text_mode);
  EXPECT_EQ(svga::TrySetMode(c.width, c.height, c.bits), c.has);
  EXPECT_EQ(platform::Display().text_mode, !c.has);
  EXPECT_EQ(svga::LastModeError().empty(), c.has);
  if (c.has) {
    EXPECT_EQ(svga::ScreenWidth(), c.width);
    EXPECT_EQ(core::GetVideoState().BitsPerPixel, c.bits);
  }
}

// 640 x 480 at 4 bits is refused here, while SetVesaMode takes a depth of 4 as 8: a question about
// a mode does not replace the depth. 320 x 200 at 16 bits shows that mode 13h stands in for 8 bits
// only, and 32 bits exist on this adapter only at 800 x 600.
INSTANTIATE_TEST_SUITE_P(
    Modes, HasModeTable,
    ::testing::Values(HasCase{640, 480, 8, true}, HasCase{640, 480, 15, true},
                      HasCase{640, 480, 16, true}, HasCase{640, 480, 32, false},
                      HasCase{640, 480, 24, false},  // no mode set takes 24 bits
                      HasCase{800, 600, 16, false},  // 5-5-5 masks on a 16-bit mode
                      HasCase{800, 600, 32, true}, HasCase{320, 200, 8, true},
                      HasCase{320, 200, 16, false}, HasCase{1024, 768, 8, false},
                      HasCase{640, 480, 4, false}, HasCase{-640, 480, 8, false},
                      HasCase{0, 0, 0, false}));

TEST_F(SvgaTest, Mode13hServes320x200x8WhenVbeListsNone) {
  Boot(Adapter({Mode(0x101, 640, 480, 8)}));
  EXPECT_TRUE(svga::HasMode(320, 200, 8));
  EXPECT_TRUE(svga::TrySetMode(320, 200, 8));
  EXPECT_EQ(platform::Display().mode, 0x13);
}

TEST_F(SvgaTest, ARefusedModeLeavesTheDisplayAsItWas) {
  Boot(Mixed());
  ASSERT_TRUE(svga::TrySetMode(640, 480, 16));
  core::SetActivePage(0);
  // The pixel is a witness: a refused mode set that cleared the page would lose it. It must not
  // read as 0, or a cleared page would compare equal.
  core::PutPixel(5, 5, 0x1234);
  const int32_t pixel = core::GetPixel(5, 5);
  ASSERT_NE(pixel, 0);
  const int16_t kind = svga::GetPixelKind();
  const platform::DisplayInfo before = platform::Display();

  for (int16_t bits : {8, 24, 32}) {
    // The loop asks for 1024 x 768 at 8 bits, then 640 x 768 at 24 and at 32; the adapter has none
    // of them. 32 has to come last, because the reason checked after the loop is that of the
    // latest refusal.
    const int16_t width = bits == 8 ? 1024 : 640;
    EXPECT_FALSE(svga::TrySetMode(width, 768, bits));
    EXPECT_EQ(platform::Display().mode, before.mode);
    EXPECT_FALSE(platform::Display().text_mode);
    EXPECT_EQ(svga::GetPixelKind(), kind);
    EXPECT_EQ(core::GetVideoState().BytesPerPixel, 2);
    EXPECT_EQ(svga::ScreenWidth(), 640);
    EXPECT_EQ(core::GetPixel(5, 5), pixel);
  }
  EXPECT_EQ(svga::LastModeError(), "the adapter has no mode of 640 x 768 at 32 bits");
  // 0x112 is a listed mode of just this size and depth, yet the reason names the depth and not the
  // adapter, since no mode set takes 24 bits.
  EXPECT_FALSE(svga::TrySetMode(640, 480, 24));
  EXPECT_EQ(svga::LastModeError(), "no mode has a depth of 24 bits (8, 15, 16 or 32)");
  EXPECT_TRUE(host.lines.empty());
  EXPECT_EQ(platform::RecordedFailure().exit_code, 0);
  // A success clears the reason.
  EXPECT_TRUE(svga::TrySetMode(640, 480, 8));
  EXPECT_EQ(svga::LastModeError(), "");
}

TEST_F(SvgaTest, TheFatalModeSetNamesTheModeOnTheTerminalAndKeepsTheScreensWords) {
  Boot(Adapter({Mode(0x101, 640, 480, 8)}));
  int16_t depth = 32;
  EXPECT_THROW(svga::SetVesaMode(640, 480, depth), platform::ProgramEnd);
  EXPECT_EQ(host.lines, std::vector<std::string>{"VESA Mode not supported"});
  EXPECT_EQ(platform::RecordedFailure().message,
            "VESA Mode not supported: no mode of 640 x 480 at 32 bits");
}

struct PictureCase {
  const char* name;
  int32_t width, height;
  int16_t bits;
  int16_t mode_width, mode_height, mode_bits;
};
void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }
class PictureModeTable : public SvgaTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(PictureModeTable, ChoosesTheSmallestModeThatHoldsThePicture) {
  const PictureCase& c = GetParam();
  // The adapter holds near misses: planar modes at 640 x 480 and 800 x 600, a 24-bit mode of 640 x
  // 400 that no mode set takes, and 300 x 200, a little narrower than mode 13h. Mode 13h itself is
  // not listed but still counts as a candidate.
  Boot(Adapter({Mode(0x101, 640, 480, 8), Mode(0x102, 640, 480, 8, 3), Mode(0x103, 800, 600, 8, 3),
                Mode(0x110, 640, 480, 16), Mode(0x111, 640, 480, 32), Mode(0x112, 512, 384, 15),
                Mode(0x113, 1024, 768, 8), Mode(0x114, 300, 200, 8), Mode(0x115, 640, 400, 24)}));
  const svga::ModeInfo mode = svga::ModeForPicture(c.width, c.height, c.bits);
  EXPECT_EQ(mode.width, c.mode_width);
  EXPECT_EQ(mode.height, c.mode_height);
  EXPECT_EQ(mode.bits, c.mode_bits);
  EXPECT_TRUE(svga::HasMode(mode.width, mode.height, mode.bits));
  EXPECT_TRUE(platform::Display().text_mode);
}

// The size is chosen before the depth: a 400 x 300 picture of 24 bits gets 512 x 384 at 15 bits
// although 640 x 480 has 32. Among modes of one size the deepest wins for such a picture, so 600 x
// 400 gets 32 bits and not 16 or 8. A 700 x 500 picture passes over the planar 800 x 600 and lands
// on 1024 x 768. When nothing is large enough the largest mode is given, even at 8 bits for a
// 24-bit picture.
INSTANTIATE_TEST_SUITE_P(
    Pictures, PictureModeTable,
    ::testing::Values(PictureCase{"TinyFitsMode13h", 16, 16, 8, 320, 200, 8},
                      PictureCase{"NoPictureFitsMode13h", 0, 0, 8, 320, 200, 8},
                      PictureCase{"PaletteGoesTo640", 400, 300, 4, 640, 480, 8},
                      PictureCase{"PlanarIsNoCandidate", 700, 500, 8, 1024, 768, 8},
                      PictureCase{"TooLargeGetsTheLargest", 5000, 5000, 8, 1024, 768, 8},
                      PictureCase{"TrueColourGetsTheDeepest", 400, 300, 24, 512, 384, 15},
                      PictureCase{"TrueColourAt640", 600, 400, 24, 640, 480, 32},
                      PictureCase{"TrueColourTooLarge", 900, 900, 24, 1024, 768, 8},
                      PictureCase{"TallButNarrow", 100, 450, 8, 640, 480, 8}));

TEST_F(SvgaTest, ThePaletteIsSetAndReadInSixBitComponents) {
  Boot(Mixed());
  ASSERT_TRUE(svga::TrySetMode(640, 480, 8));
  std::vector<uint8_t> rgb(256 * 3);
  // Many of these values exceed 63, and the cast drops what lies above eight bits; the low six
  // bits, which are compared, survive both. For example, i = 31 gives 217, which is stored as 25.
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 7);
  svga::SetPalette(0, 256, rgb.data());
  std::vector<uint8_t> back(256 * 3, 0xEE);
  svga::GetPalette(0, 256, back.data());
  for (size_t i = 0; i < rgb.size(); ++i) ASSERT_EQ(back[i], rgb[i] & 0x3F) << i;
  // The DAC itself holds them, as the ports and the display see it.
  EXPECT_EQ(platform::DacRegisters()[3 * 10 + 1], (31 * 7) & 0x3F);

  // Entries outside 0..255 are skipped with their bytes; nothing else moves.
  const uint8_t three[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  svga::SetPalette(-2, 3, three);   // only entry 0 gets the third triple
  svga::SetPalette(255, 3, three);  // only entry 255 gets the first
  // A count of 0, a negative count and a null source change nothing; entry 5 is read back further
  // down and still holds 15 * 7 = 105, cut to 41.
  svga::SetPalette(5, 0, three);
  svga::SetPalette(5, -4, three);
  svga::SetPalette(5, 1, nullptr);
  uint8_t got[9] = {};
  svga::GetPalette(0, 1, got);
  EXPECT_EQ(std::vector<uint8_t>(got, got + 3), (std::vector<uint8_t>{7, 8, 9}));
  svga::GetPalette(255, 1, got);
  EXPECT_EQ(std::vector<uint8_t>(got, got + 3), (std::vector<uint8_t>{1, 2, 3}));
  uint8_t untouched[6] = {99, 99, 99, 99, 99, 99};
  svga::GetPalette(-1, 2, untouched);  // entry -1 leaves its bytes, entry 0 fills the rest
  EXPECT_EQ(untouched[0], 99);
  EXPECT_EQ(untouched[3], 7);
  svga::GetPalette(5, 1, nullptr);
  svga::GetPalette(5, 1, got);
  EXPECT_EQ(got[0], (15 * 7) & 0x3F);
  svga::GetPalette(1000, 1000, got);
  // Adding even 1 to this start would overflow a 32-bit int; the call must still skip all three
  // entries.
  svga::SetPalette(INT32_MAX, 3, three);
  EXPECT_EQ(got[0], (15 * 7) & 0x3F);
}

TEST(PaletteComponents, ConvertBetweenEightAndSixBitsBothWays) {
  for (int c = 0; c < 64; ++c) {
    // Widening followed by narrowing gives back each of the 64 values. The other way is not exact:
    // 128 narrows to 32, which widens to 130.
    EXPECT_EQ(svga::Rgb6From8(svga::Rgb8From6(static_cast<uint8_t>(c))), c);
  }
  EXPECT_EQ(svga::Rgb8From6(0), 0);
  EXPECT_EQ(svga::Rgb8From6(63), 255);
  EXPECT_EQ(svga::Rgb8From6(10), 41);  // 40.5 rounds up, as the screenshot's palette does
  EXPECT_EQ(svga::Rgb8From6(0x40 | 1), svga::Rgb8From6(1));  // only 6 bits count
  EXPECT_EQ(svga::Rgb6From8(255), 63);
  EXPECT_EQ(svga::Rgb6From8(0), 0);
  EXPECT_EQ(svga::Rgb6From8(128), 32);
  static_assert(svga::Rgb8From6(32) == 130);
}

TEST_F(SvgaTest, TheScreenshotsPaletteIsTheWideningOfRgb8From6) {
  Boot(Mixed());
  ASSERT_TRUE(svga::TrySetMode(640, 480, 8));
  uint8_t rgb[64 * 3];
  for (int i = 0; i < 64; ++i)
    rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = static_cast<uint8_t>(i);
  svga::SetPalette(0, 64, rgb);
  std::string name = "pal.bmp";
  svga::SaveScreenBmp(name);
  std::FILE* file = std::fopen("pal.bmp", "rb");
  ASSERT_NE(file, nullptr);
  uint8_t bytes[54 + 64 * 4];
  ASSERT_EQ(std::fread(bytes, 1, sizeof bytes, file), sizeof bytes);
  std::fclose(file);
  // Only the first byte of each entry is compared; that is enough because the three components
  // were set equal. Entry 32 lies at byte 182 and holds 130.
  for (int i = 0; i < 64; ++i)
    EXPECT_EQ(bytes[54 + 4 * i], svga::Rgb8From6(static_cast<uint8_t>(i))) << i;
}

TEST_F(SvgaTest, AProgramWithoutAResetOfItsOwnGetsTheMouseInEveryModeSet) {
  // The two resets are called directly in place of Boot, and neither call names the mouse. The
  // values below follow the pointer only if the mode set has installed the mouse handler.
  platform::ResetMachine(Mixed());
  platform::ResetRegisteredModules();  // what RunMain does for an empty reset
  ASSERT_TRUE(svga::TrySetMode(640, 480, 8));
  platform::MouseMoveTo(100, 50, 1);
  EXPECT_EQ(mouse::MouseX(), 100);
  EXPECT_EQ(mouse::MouseY(), 50);
  EXPECT_EQ(mouse::MouseButtons(), 1);
}

}  // namespace

namespace {

TEST_F(SvgaTest, LiteralsGoWhereTheCallsTakeReferences) {
  Boot(Adapter({Mode(0x101, 640, 480, 8), Mode(0x111, 640, 480, 16)}));
  // A literal cannot bind to int16_t&, so this needs a form of the call that takes the depth by
  // value or const reference; the const variable below needs the same.
  svga::SetMode640x480(16);
  EXPECT_EQ(svga::GetPixelKind(), 2);
  svga::SetVesaMode(640, 480, 24);  // any other depth is 8, as in the caller's variable
  EXPECT_EQ(svga::GetPixelKind(), 0);
  const int16_t depth = 16;
  svga::SetMode640x480(depth);
  EXPECT_EQ(core::GetVideoState().BitsPerPixel, 16);
  // The corners are swapped in copies.
  svga::SetMouseRange(600, 400, 10, 20);
  platform::MouseMoveTo(0, 1000, 0);
  EXPECT_EQ(platform::MouseDriver().x, 10);
  EXPECT_EQ(platform::MouseDriver().y, 400);
  // The name gets its extension in a copy; the reader reads what the writer wrote.
  core::FillBox(0, 0, 9, 9, core::RgbToColor(255, 0, 0));
  svga::SaveScreenBmp("shot");
  EXPECT_TRUE(platform::FileExists("shot.bmp"));
  core::ClearScreen(0);
  imaging::LoadBmp("shot.bmp", 0, 0);
  EXPECT_EQ(core::GetPixel(5, 5), core::RgbToColor(255, 0, 0));
}

}  // namespace
