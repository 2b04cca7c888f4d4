// Mode search, the fixed mode entries, mode descriptions, the fatal paths and the return
// to the text screen.
#include <ostream>
#include <string>
#include <vector>

#include "core/core.h"
#include "mouse/mouse.h"
#include "platform/mouse_driver.h"
#include "platform/vbe.h"
#include "svga/svga.h"
#include "tests/svga/svga_fixture.h"

namespace {

using platform::ModeEntry;
using svga_test::Adapter;
using svga_test::Mode;
using svga_test::SvgaTest;
using svga_test::WithMasks;

struct SearchCase {
  const char* name;
  std::vector<ModeEntry> modes;
  int16_t width, height, depth;
  uint16_t chosen;      // the mode the display is in afterwards
  int16_t depth_after;  // the caller's depth variable afterwards
  int16_t pixel_kind;
};
// GoogleTest finds this by argument-dependent lookup and prints the case by name; without it a
// failed case would show as raw bytes.
void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

class ModeSearch : public SvgaTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(ModeSearch, SetsTheFirstMatchingMode) {
  const SearchCase& c = GetParam();
  Boot(Adapter(c.modes));
  // SetVesaMode takes the depth by reference and writes back the one it used, so the case's value
  // is copied into a variable first: 24 goes in and 8 comes out.
  int16_t depth = c.depth;
  svga::SetVesaMode(c.width, c.height, depth);
  EXPECT_EQ(platform::Display().mode, c.chosen);
  EXPECT_FALSE(platform::Display().text_mode);
  EXPECT_EQ(depth, c.depth_after);
  EXPECT_EQ(svga::GetPixelKind(), c.pixel_kind);
  EXPECT_EQ(svga::ScreenWidth(), c.width);
  EXPECT_EQ(svga::ScreenHeight(), c.height);
  // SetVesaMode gives the 16-line font at every size in the table, 320 x 200 included;
  // SetMode320x200 is the call that selects the 8-line one.
  EXPECT_EQ(core::GetVideoState().GlyphHeight, 16);
  EXPECT_TRUE(host.lines.empty());
}

// Several cases put a near miss at a lower number than the match, so a check left out of the
// search would show as the wrong mode. Memory model 3 is passed over while 4 and 6 are accepted,
// and the masks must be 5-5-5 for 15 bits, 5-6-5 for 16 and 8-8-8 for 32. A depth other than 15,
// 16 or 32 becomes 8 before the search; for that reason 320 x 200 at 24 bits still ends in mode
// 13h, which stands in only when no listed mode matches.
INSTANTIATE_TEST_SUITE_P(
    Tables, ModeSearch,
    ::testing::Values(
        SearchCase{"LowestNumberWins",
                   {Mode(0x110, 640, 480, 8), Mode(0x101, 640, 480, 8)},
                   640,
                   480,
                   8,
                   0x101,
                   8,
                   0},
        SearchCase{"ResolutionMustMatch",
                   {Mode(0x100, 640, 400, 8), Mode(0x102, 800, 480, 8), Mode(0x103, 640, 480, 8)},
                   640,
                   480,
                   8,
                   0x103,
                   8,
                   0},
        SearchCase{"Depth24BehavesAs8",
                   {Mode(0x100, 640, 480, 24), Mode(0x101, 640, 480, 8)},
                   640,
                   480,
                   24,
                   0x101,
                   8,
                   0},
        SearchCase{"Depth4BehavesAs8", {Mode(0x101, 640, 480, 8)}, 640, 480, 4, 0x101, 8, 0},
        SearchCase{"Depth0BehavesAs8", {Mode(0x101, 640, 480, 8)}, 640, 480, 0, 0x101, 8, 0},
        SearchCase{"PlanarIsNoMatch",
                   {Mode(0x100, 640, 480, 8, 3), Mode(0x105, 640, 480, 8, 4)},
                   640,
                   480,
                   8,
                   0x105,
                   8,
                   0},
        SearchCase{
            "MemoryModelAbove4Matches", {Mode(0x107, 640, 480, 8, 6)}, 640, 480, 8, 0x107, 8, 0},
        SearchCase{"Masks555For15",
                   {WithMasks(Mode(0x100, 640, 480, 15), 5, 6, 5), Mode(0x110, 640, 480, 15)},
                   640,
                   480,
                   15,
                   0x110,
                   15,
                   1},
        SearchCase{"Masks565For16",
                   {WithMasks(Mode(0x100, 640, 480, 16), 5, 5, 5), Mode(0x111, 640, 480, 16)},
                   640,
                   480,
                   16,
                   0x111,
                   16,
                   2},
        SearchCase{"Masks888For32",
                   {WithMasks(Mode(0x100, 640, 480, 32), 0, 0, 0), Mode(0x112, 640, 480, 32)},
                   640,
                   480,
                   32,
                   0x112,
                   32,
                   3},
        SearchCase{"DepthMustMatch",
                   {Mode(0x100, 640, 480, 16), Mode(0x101, 640, 480, 15)},
                   640,
                   480,
                   15,
                   0x101,
                   15,
                   1},
        SearchCase{"HighestNumberSearched", {Mode(0x400, 800, 600, 8)}, 800, 600, 8, 0x400, 8, 0},
        SearchCase{"Listed320x200x8IsUsed", {Mode(0x100, 320, 200, 8)}, 320, 200, 8, 0x100, 8, 0},
        SearchCase{"Unlisted320x200x8FallsBackTo13h",
                   {Mode(0x101, 640, 480, 8), Mode(0x100, 320, 200, 8, 3)},
                   320,
                   200,
                   8,
                   0x13,
                   8,
                   0},
        SearchCase{"Depth24At320x200FallsBackTo13h",
                   {Mode(0x101, 640, 480, 8)},
                   320,
                   200,
                   24,
                   0x13,
                   8,
                   0}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
  const char* name;
  int16_t width, height, depth;
  int16_t pixel_kind_after;  // the kind is set before the search and stays set
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class NoSuchMode : public SvgaTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(NoSuchMode, EndsTheProgramOnTheTextScreenWithoutWaiting) {
  const FailureCase& c = GetParam();
  // 320 x 200 exists here only at 24 bits, a depth the search does not accept, so a search that
  // compared the size alone would wrongly succeed.
  Boot(Adapter({Mode(0x101, 640, 480, 8), Mode(0x110, 320, 200, 24)}));
  int16_t depth = 8;
  // The display is put into graphics first; otherwise the text screen found after the failure
  // would prove nothing.
  svga::SetMode640x480(depth);
  ASSERT_FALSE(platform::Display().text_mode);

  depth = c.depth;
  EXPECT_THROW(svga::SetVesaMode(c.width, c.height, depth), platform::ProgramEnd);
  EXPECT_EQ(host.lines, std::vector<std::string>{"VESA Mode not supported"});
  EXPECT_TRUE(platform::Display().text_mode);
  // Printed on the text screen, so the return to text mode came first.
  EXPECT_TRUE(svga_test::TextScreenShows("VESA Mode not supported"));
  // A missing mode ends the program at once, while missing VBE waits for a key first; hence no
  // wait here and no key left behind.
  EXPECT_EQ(host.await_calls, 0);
  EXPECT_FALSE(platform::KeyPending());
  // The kind already follows the refused request: after 8-bit graphics, a failed set at 15 bits
  // leaves 1. TrySetMode differs, since a refusal there keeps the old kind.
  EXPECT_EQ(svga::GetPixelKind(), c.pixel_kind_after);
}

// The first three ask for the size that mode 13h serves, but at other depths, so the fallback does
// not apply; the last has the right depth and a size the fallback does not cover.
INSTANTIATE_TEST_SUITE_P(Tables, NoSuchMode,
                         ::testing::Values(FailureCase{"At15Bits", 320, 200, 15, 1},
                                           FailureCase{"At16Bits", 320, 200, 16, 2},
                                           FailureCase{"At32Bits", 320, 200, 32, 3},
                                           FailureCase{"UnlistedSizeAt8Bits", 1024, 768, 8, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct NoVbeCase {
  const char* name;
  void (*call)();
};
void PrintTo(const NoVbeCase& c, std::ostream* os) { *os << c.name; }

class NoVbe : public SvgaTest, public ::testing::WithParamInterface<NoVbeCase> {};

TEST_P(NoVbe, WaitsForAKeyAndLeavesItPending) {
  Boot(platform::NoVbeProfile());
  EXPECT_THROW(GetParam().call(), platform::ProgramEnd);
  EXPECT_EQ(host.lines, std::vector<std::string>{"VESA not supported"});
  EXPECT_TRUE(platform::Display().text_mode);
  EXPECT_TRUE(svga_test::TextScreenShows("VESA not supported"));
  // The host is asked once for a key, and the key that ends the wait is not consumed. KeyPending
  // is looked at before PollKey, which fetches the key.
  EXPECT_EQ(host.await_calls, 1);
  EXPECT_TRUE(platform::KeyPending());
  EXPECT_EQ(platform::PollKey(), "k");
}

// Without VBE even 320 x 200 ends the program; mode 13h steps in only when VBE is present.
// ModeDescription is fatal here as well, although it sets no mode, whereas svga::Modes gives an
// empty list.
INSTANTIATE_TEST_SUITE_P(Calls, NoVbe,
                         ::testing::Values(NoVbeCase{"SetMode320x200",
                                                     [] {
                                                       int16_t depth = 8;
                                                       svga::SetMode320x200(depth);
                                                     }},
                                           NoVbeCase{"ModeDescription",
                                                     [] { svga::ModeDescription(0); }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SvgaTest, NoVbeEndsTheProgramWhenNoKeyCanCome) {
  Boot(platform::NoVbeProfile());
  // With no key to press, the host cannot end the wait; the call must still finish with ProgramEnd
  // and the same message instead of hanging.
  host.wait_key.clear();
  int16_t depth = 8;
  EXPECT_THROW(svga::SetMode320x200(depth), platform::ProgramEnd);
  EXPECT_EQ(host.lines, std::vector<std::string>{"VESA not supported"});
}

struct DescriptionCase {
  int16_t n;
  std::string text;
};
void PrintTo(const DescriptionCase& c, std::ostream* os) { *os << "n = " << c.n; }

class Descriptions : public SvgaTest, public ::testing::WithParamInterface<DescriptionCase> {};

TEST_P(Descriptions, DescribeTheNthModeInNumberOrder) {
  // Every mode that exists counts, whatever its depth or memory model.
  Boot(Adapter({Mode(0x101, 640, 480, 8), Mode(0x400, 800, 600, 16), Mode(0x100, 320, 200, 8, 3),
                Mode(0x10F, 320, 200, 32), Mode(0x3FF, 1600, 1200, 24)}));
  EXPECT_EQ(svga::ModeDescription(GetParam().n), GetParam().text);
  EXPECT_TRUE(host.lines.empty());
}

// Sorted by number the modes are 100h, 101h, 10Fh, 3FFh and 400h, so n = 3 is 1600 x 1200 although
// it stands last in the adapter's list. The planar 100h counts as n = 0. An n past the last mode
// or below 0 gives an empty text and not an error, which lets a caller count up until the text is
// empty.
INSTANTIATE_TEST_SUITE_P(Tables, Descriptions,
                         ::testing::Values(DescriptionCase{0, "320x200 8 Bits (100h)"},
                                           DescriptionCase{1, "640x480 8 Bits (101h)"},
                                           DescriptionCase{2, "320x200 32 Bits (10Fh)"},
                                           DescriptionCase{3, "1600x1200 24 Bits (3FFh)"},
                                           DescriptionCase{4, "800x600 16 Bits (400h)"},
                                           DescriptionCase{5, ""}, DescriptionCase{6, ""},
                                           DescriptionCase{769, ""}, DescriptionCase{-1, ""},
                                           DescriptionCase{-32768, ""}));

struct EntryCase {
  const char* name;
  void (*set)(int16_t&);
  int16_t width, height;
  int16_t glyph_height;
};
void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

class FixedEntries : public SvgaTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(FixedEntries, SetTheirResolutionAndFont) {
  const EntryCase& c = GetParam();
  // Each size is listed once, at 8 bits, so an entry that asked for a wrong width or height would
  // reach another mode or none and fail the size checks.
  Boot(Adapter({Mode(0x100, 320, 200, 8), Mode(0x101, 320, 240, 8), Mode(0x102, 320, 400, 8),
                Mode(0x103, 320, 480, 8), Mode(0x104, 400, 300, 8), Mode(0x105, 512, 384, 8),
                Mode(0x106, 640, 350, 8), Mode(0x107, 640, 400, 8), Mode(0x108, 640, 480, 8),
                Mode(0x109, 800, 600, 8), Mode(0x10A, 1024, 768, 8), Mode(0x10B, 1152, 864, 8),
                Mode(0x10C, 1280, 1024, 8), Mode(0x10D, 1600, 1200, 8)}));
  // Starting from 24 makes the write-back visible; a depth of 8 would pass even if the entry left
  // it alone.
  int16_t depth = 24;
  c.set(depth);
  EXPECT_EQ(depth, 8);
  EXPECT_EQ(svga::ScreenWidth(), c.width);
  EXPECT_EQ(svga::ScreenHeight(), c.height);
  EXPECT_EQ(platform::Display().width, c.width);
  EXPECT_EQ(platform::Display().height, c.height);
  EXPECT_EQ(core::GetVideoState().GlyphWidth, 8);
  EXPECT_EQ(core::GetVideoState().GlyphHeight, c.glyph_height);
}

// The font does not follow from the height alone: 320 x 400 keeps the 8-line font, while 400 x
// 300, which is lower, has the 16-line one. Of these entries only 320 x 200, 320 x 240 and 320 x
// 400 use 8 lines.
INSTANTIATE_TEST_SUITE_P(
    Tables, FixedEntries,
    ::testing::Values(EntryCase{"M320x200", svga::SetMode320x200, 320, 200, 8},
                      EntryCase{"M320x240", svga::SetMode320x240, 320, 240, 8},
                      EntryCase{"M320x400", svga::SetMode320x400, 320, 400, 8},
                      EntryCase{"M320x480", svga::SetMode320x480, 320, 480, 16},
                      EntryCase{"M400x300", svga::SetMode400x300, 400, 300, 16},
                      EntryCase{"M512x384", svga::SetMode512x384, 512, 384, 16},
                      EntryCase{"M640x350", svga::SetMode640x350, 640, 350, 16},
                      EntryCase{"M640x400", svga::SetMode640x400, 640, 400, 16},
                      EntryCase{"M640x480", svga::SetMode640x480, 640, 480, 16},
                      EntryCase{"M800x600", svga::SetMode800x600, 800, 600, 16},
                      EntryCase{"M1024x768", svga::SetMode1024x768, 1024, 768, 16},
                      EntryCase{"M1152x864", svga::SetMode1152x864, 1152, 864, 16},
                      EntryCase{"M1280x1024", svga::SetMode1280x1024, 1280, 1024, 16},
                      EntryCase{"M1600x1200", svga::SetMode1600x1200, 1600, 1200, 16}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SvgaTest, GameRequestOnTheShippedAdaptersFindsItsMode) {
  // The svga adapter lists a 320 x 200 x 8 mode; the vga one leaves the game mode 13h.
  platform::AdapterProfile profile;
  for (const char* name : {"svga", "vga"}) {
    ASSERT_TRUE(platform::ProfileByName(name, profile));
    Boot(profile);
    int16_t depth = 8;
    svga::SetMode320x200(depth);
    EXPECT_EQ(svga::ScreenWidth(), 320) << name;
    EXPECT_EQ(svga::ScreenHeight(), 200) << name;
    EXPECT_EQ(svga::GetPixelKind(), 0) << name;
    EXPECT_EQ(core::GetVideoState().GlyphHeight, 8) << name;
    // Both sides are truth values: the mode is 13h exactly when the adapter is vga. On svga the
    // listed mode must win over the fallback.
    EXPECT_EQ(platform::Display().mode == 0x13, std::string(name) == "vga") << name;
  }
  EXPECT_TRUE(host.lines.empty());
}

TEST_F(SvgaTest, SetPixelKindMapsDepthsWithoutRewritingThem) {
  Boot(Adapter({}));
  const struct {
    int16_t depth, kind, bytes;
  } cases[] = {{15, 1, 2}, {16, 2, 2}, {32, 3, 4}, {8, 0, 1}, {24, 0, 1}, {-1, 0, 1}};
  // 15 and 16 bits both take 2 bytes, so only the kind tells them apart. Depths without a kind of
  // their own, such as 24 and -1, count as 8 bits: kind 0, 1 byte.
  for (const auto& c : cases) {
    const int16_t depth = c.depth;
    svga::SetPixelKind(depth);
    EXPECT_EQ(svga::GetPixelKind(), c.kind) << c.depth;
    EXPECT_EQ(svga::PixelKind(), c.kind) << c.depth;
    EXPECT_EQ(core::GetVideoState().BytesPerPixel, c.bytes) << c.depth;
  }
}

TEST_F(SvgaTest, ModeSetInstallsTheMouseHandlerAndTextModeRemovesIt) {
  Boot(Adapter({Mode(0x101, 640, 480, 8)}));
  int16_t depth = 8;
  svga::SetMode640x480(depth);
  EXPECT_EQ(platform::MouseDriver().event_mask, 0x7F);
  // The limits are the width and height themselves and not 639 and 479.
  EXPECT_EQ(platform::MouseDriver().max_x, 640);
  EXPECT_EQ(platform::MouseDriver().max_y, 480);
  platform::MouseMoveTo(30, 40, 1);
  EXPECT_EQ(mouse::MouseX(), 30);
  EXPECT_EQ(mouse::MouseButtons(), 1);

  svga::RestoreTextMode();
  EXPECT_EQ(platform::MouseDriver().event_mask, 0);
  EXPECT_TRUE(platform::Display().text_mode);
  EXPECT_EQ(platform::Text().columns, 80);
  EXPECT_EQ(platform::Text().rows, 25);
  // With the event mask at 0 this move no longer reaches the mouse module, which keeps its last
  // values: x 30 and buttons 1.
  platform::MouseMoveTo(50, 60, 0);
  EXPECT_EQ(mouse::MouseX(), 30);
  EXPECT_EQ(mouse::MouseButtons(), 1);
}

struct RangeCase {
  int16_t x1, y1, x2, y2;
  int16_t min_x, min_y, max_x, max_y;
};

TEST_F(SvgaTest, SetMouseRangeOrdersTheCallersCornersAndLimitsThePointer) {
  // x and y are ordered apart: the first case is swapped on both axes, the last on y only. There
  // the two x limits are equal, which pins the pointer to column 7.
  const RangeCase cases[] = {{300, 10, 20, 5, 20, 5, 300, 10},
                             {20, 5, 300, 10, 20, 5, 300, 10},
                             {7, 90, 7, -4, 7, -4, 7, 90}};
  for (const RangeCase& c : cases) {
    Boot(Adapter({Mode(0x101, 640, 480, 8)}));
    int16_t depth = 8;
    svga::SetMode640x480(depth);
    int16_t x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
    svga::SetMouseRange(x1, y1, x2, y2);
    EXPECT_EQ(x1, c.min_x);
    EXPECT_EQ(y1, c.min_y);
    EXPECT_EQ(x2, c.max_x);
    EXPECT_EQ(y2, c.max_y);
    platform::MouseMoveTo(1000, 1000, 0);
    EXPECT_EQ(mouse::MouseX(), c.max_x);
    EXPECT_EQ(mouse::MouseY(), c.max_y);
    platform::MouseMoveTo(-1000, -1000, 0);
    EXPECT_EQ(mouse::MouseX(), c.min_x);
    EXPECT_EQ(mouse::MouseY(), c.min_y);
  }
}

TEST_F(SvgaTest, SetMouseSpeedSetsBothAxesAndTheDoubleSpeedThreshold) {
  Boot(Adapter({}));
  // The two speeds differ, so that swapped axes would show. The threshold of 64 is not passed in;
  // the call sets it itself.
  const int16_t horizontal = 30, vertical = 45;
  svga::SetMouseSpeed(horizontal, vertical);
  EXPECT_EQ(platform::MouseDriver().speed_x, 30);
  EXPECT_EQ(platform::MouseDriver().speed_y, 45);
  EXPECT_EQ(platform::MouseDriver().double_speed, 64);
}

}  // namespace
