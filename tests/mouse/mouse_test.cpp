// The mouse interface: pointer state, showing and hiding the arrow, its picture at every
// pixel size, and its hand-over when another page is shown.
#include "mouse/mouse.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "core/core.h"
#include "platform/interrupts.h"
#include "platform/machine.h"
#include "platform/mouse_driver.h"
#include "platform/ports.h"
#include "platform/video_memory.h"

namespace {

// Builds one 320 x 200 mode entry. The memory model follows from the pixel size alone: 8 bits
// gives 4 and leaves the colour masks to be passed as 0, while 15, 16 and 32 bits give 6 with real
// mask widths.
platform::ModeEntry Mode(uint16_t number, uint8_t bits, uint8_t r, uint8_t g, uint8_t b) {
  platform::ModeEntry m;
  m.number = number;
  m.width = 320;
  m.height = 200;
  m.bits_per_pixel = bits;
  m.memory_model = bits == 8 ? 4 : 6;
  m.red_mask = r;
  m.green_mask = g;
  m.blue_mask = b;
  return m;
}

// 320 x 200 at every pixel size, with several pages each.
platform::AdapterProfile TestAdapter() {
  platform::AdapterProfile p;
  p.name = "mouse-test";
  p.modes = {Mode(0x100, 8, 0, 0, 0), Mode(0x10D, 15, 5, 5, 5), Mode(0x10E, 16, 5, 6, 5),
             Mode(0x10F, 32, 8, 8, 8)};
  return p;
}

// One pixel size as the tests need it: the values for SetPixelFormat and SetVideoMode, and the
// bytes a pixel takes. The mode must be one TestAdapter lists. 15 and 16 bits both take 2 bytes,
// so only pixel_kind and mode tell them apart.
struct Kind {
  int16_t pixel_kind;
  uint16_t mode;
  int bytes;
};
constexpr Kind k8{0, 0x100, 1}, k15{1, 0x10D, 2}, k16{2, 0x10E, 2}, k32{3, 0x10F, 4};

class MouseTest : public ::testing::Test {
 protected:
  // Machine, core and mouse are reset before the mode is set, because the mode set is what
  // installs the mouse handler; resetting afterwards would leave tests without one.
  void SetUp() override {
    platform::ResetMachine(TestAdapter());
    core::ResetCore();
    mouse::ResetMouse();
    SetMode(k8);
  }
  void SetMode(const Kind& kind) {
    core::SetPixelFormat(kind.pixel_kind);
    core::SetVideoMode(static_cast<int16_t>(kind.mode));
  }
  // The raw pixel at (x, y) of a page.
  static uint32_t Raw(int page, int x, int y) {
    const core::VideoState& v = core::GetVideoState();
    // Pages lie one after another, ModeHeight lines apart. With 2-byte pixels and 640-byte lines,
    // (3, 2) on page 1 is at (200 + 2) * 640 + 6 = 129286.
    const uint8_t* p = platform::VideoMemory() +
                       (static_cast<size_t>(page) * v.ModeHeight + y) * v.BytesPerLine +
                       static_cast<size_t>(x) * v.BytesPerPixel;
    uint32_t value = 0;
    // Joins the bytes lowest first, so 34h, 12h reads as 1234h. At 4 bytes the top byte counts
    // too, and a stray value there fails a comparison.
    for (int b = 0; b < v.BytesPerPixel; ++b) value |= static_cast<uint32_t>(p[b]) << (8 * b);
    return value;
  }
  // Every pixel of a page, raw.
  static std::vector<uint32_t> Page(int page) {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) pixels.push_back(Raw(page, x, y));
    }
    return pixels;
  }
  // A copy of the whole video memory, for tests that must prove nothing was drawn on any page, not
  // just the visible one.
  static std::vector<uint8_t> AllMemory() {
    return std::vector<uint8_t>(platform::VideoMemory(),
                                platform::VideoMemory() + platform::VideoMemorySize());
  }
  // Narrows the driver's horizontal range through interrupt 33h, function 7 (CX lowest, DX
  // highest), going round the mouse interface, so that the driver may then put the pointer
  // elsewhere than asked.
  static void LimitDriverX(int16_t min, int16_t max) {
    platform::Registers in, out;
    in.ax = 0x0007;
    in.cx = min;
    in.dx = max;
    in.ds = in.es = -1;
    platform::CallInterrupt(0x33, in, out);
  }
  static const mouse::MouseState& State() { return mouse::GetMouseState(); }
};

// The arrow at its corner (x, y): row 0 col 0 is outline (0), row 1 col 1 is white, row 0
// col 2 lies outside the arrow and shows what is under it.
void ExpectArrowAt(int page, int x, int y, uint32_t white, uint32_t under) {
  // Repeats MouseTest::Raw, which is protected and out of reach of a free function.
  const auto raw = [page](int px, int py) {
    const core::VideoState& v = core::GetVideoState();
    const uint8_t* p = platform::VideoMemory() +
                       (static_cast<size_t>(page) * v.ModeHeight + py) * v.BytesPerLine +
                       static_cast<size_t>(px) * v.BytesPerPixel;
    uint32_t value = 0;
    for (int b = 0; b < v.BytesPerPixel; ++b) value |= static_cast<uint32_t>(p[b]) << (8 * b);
    return value;
  };
  EXPECT_EQ(raw(x, y), 0u);
  EXPECT_EQ(raw(x + 1, y + 1), white);
  EXPECT_EQ(raw(x + 2, y), under);
  // The last pixel of the 16 x 16 picture; it also lies outside the arrow, so a square painted
  // solid fails here.
  EXPECT_EQ(raw(x + 15, y + 15), under);
}

TEST_F(MouseTest, ModeSetInstallsTheHandlerWithTheModesRanges) {
  // SetUp has already set a mode, so everything is reset again to reach the state before the first
  // mode set.
  platform::ResetMachine(TestAdapter());
  core::ResetCore();
  mouse::ResetMouse();
  platform::MouseMoveTo(10, 20, 1);
  EXPECT_EQ(mouse::MouseX(), 0) << "no handler before a mode set";
  SetMode(k16);
  EXPECT_EQ(platform::MouseDriver().event_mask, 0x7F);
  EXPECT_EQ(platform::MouseDriver().min_x, 0);
  // The upper limits are the width and height themselves, not 319 and 199, so the move to (1000,
  // 1000) below ends at (320, 200).
  EXPECT_EQ(platform::MouseDriver().max_x, 320);
  EXPECT_EQ(platform::MouseDriver().max_y, 200);
  platform::MouseMoveTo(30, 40, 5);
  EXPECT_EQ(mouse::MouseX(), 30);
  EXPECT_EQ(mouse::MouseY(), 40);
  EXPECT_EQ(mouse::MouseButtons(), 5);
  platform::MouseMoveTo(1000, 1000, 0);
  EXPECT_EQ(mouse::MouseX(), 320);
  EXPECT_EQ(mouse::MouseY(), 200);
  EXPECT_EQ(mouse::MouseButtons(), 0);
}

// Visibility is a flag, not a count. A second show that saved the background again would save the
// arrow itself, and the hide would then leave it on the page.
TEST_F(MouseTest, ShowTwiceDrawsOnceAndHideTwiceRestoresOnce) {
  core::ClearScreen(7);
  mouse::MouseSetPosition(10, 10);
  mouse::MouseShow();
  mouse::MouseShow();
  EXPECT_EQ(State().CursorVisible, 1);
  ExpectArrowAt(0, 10, 10, 0x0F, 7);
  mouse::MouseHide();
  EXPECT_EQ(State().CursorVisible, 0);
  EXPECT_EQ(Page(0), std::vector<uint32_t>(320 * 200, 7));
  // This pixel is inside the square the arrow covered; a second hide that restored the background
  // again would turn the 3 back into 7.
  core::PutPixel(11, 11, 3);
  mouse::MouseHide();
  EXPECT_EQ(core::GetPixel(11, 11), 3);
}

TEST_F(MouseTest, SetPositionWhileHiddenStoresItAtOnceAndDrawsNothing) {
  core::ClearScreen(7);
  const std::vector<uint8_t> before = AllMemory();
  mouse::MouseSetPosition(100, 50);
  EXPECT_EQ(mouse::MouseX(), 100);
  EXPECT_EQ(mouse::MouseY(), 50);
  EXPECT_EQ(platform::MouseDriver().x, 100);
  EXPECT_EQ(platform::MouseDriver().y, 50);
  EXPECT_EQ(AllMemory(), before);
}

TEST_F(MouseTest, SetPositionWhileVisibleRedrawsWhereTheDriverPutThePointer) {
  core::ClearScreen(7);
  mouse::MouseSetPosition(10, 10);
  mouse::MouseShow();
  LimitDriverX(0, 100);
  // 150 is beyond the driver's limit of 100, so the position has to be read back from the driver:
  // both MouseX and the drawn place must be 100.
  mouse::MouseSetPosition(150, 20);
  EXPECT_EQ(mouse::MouseX(), 100);
  EXPECT_EQ(State().drawn_x, 100);
  EXPECT_EQ(core::GetPixel(11, 11), 7);
  ExpectArrowAt(0, 100, 20, 0x0F, 7);
  mouse::MouseHide();
  EXPECT_EQ(Page(0), std::vector<uint32_t>(320 * 200, 7));
}

// The raw pixel values expected in the built picture for one pixel size: the arrow's edge, its
// inside, and the part around it.
struct ArrowCase {
  const char* name;
  Kind kind;
  uint32_t outline, white, outside;
};
// GoogleTest finds this by argument lookup and prints the case's name instead of the struct's
// bytes.
void PrintTo(const ArrowCase& c, std::ostream* os) { *os << c.name; }

class Arrow : public MouseTest, public ::testing::WithParamInterface<ArrowCase> {};

TEST_P(Arrow, IsBuiltAtTheModesPixelSize) {
  const ArrowCase& c = GetParam();
  SetMode(c.kind);
  core::ClearScreen(0x0000ABCD);
  // Read back rather than assumed, since a one-byte pixel cannot hold ABCDh.
  const uint32_t under = Raw(0, 0, 0);
  EXPECT_EQ(State().CursorRebuild, 1);
  mouse::MouseSetPosition(40, 30);
  mouse::MouseShow();
  EXPECT_EQ(State().CursorRebuild, 0);
  const auto pixel = [&](int x, int y) {
    uint32_t v = 0;
    // The pixels start after 4 leading bytes, in rows of 16. With 2-byte pixels, (1, 12) is at 4 +
    // (16 * 12 + 1) * 2 = 390.
    const uint8_t* p = State().CursorImage + 4 + (16 * y + x) * c.kind.bytes;
    for (int b = 0; b < c.kind.bytes; ++b) v |= static_cast<uint32_t>(p[b]) << (8 * b);
    return v;
  };
  EXPECT_EQ(pixel(0, 0), c.outline);
  EXPECT_EQ(pixel(1, 1), c.white);
  EXPECT_EQ(pixel(2, 0), c.outside);
  // Column 0 is the highest bit of both words. A bit set in the first word is outside; clear
  // there, the second word picks white (set) or outline (clear). In row 12, column 1 is clear in
  // both, so outline; column 5 is clear in 30FFh and set in 0600h, so white.
  EXPECT_EQ(pixel(1, 12), c.outline);  // 30FFh, 0600h: col 1 is outline
  EXPECT_EQ(pixel(5, 12), c.white);
  EXPECT_EQ(pixel(6, 14), c.white);  // F87Fh, 0300h: col 6 is white
  EXPECT_EQ(pixel(15, 15), c.outside);
  EXPECT_EQ(pixel(14, 15), c.outside);
  ExpectArrowAt(0, 40, 30, c.white, under);
}

// The last value, FFh in the low byte, marks pixels that let the screen show through, so it must
// differ from white at each size. The case names become part of the test names and must be unique
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Sizes, Arrow,
                         ::testing::Values(ArrowCase{"Bytes1", k8, 0x00, 0x0F, 0xFF},
                                           ArrowCase{"Bytes2At15Bits", k15, 0x0000, 0xFFFF, 0x00FF},
                                           ArrowCase{"Bytes2At16Bits", k16, 0x0000, 0xFFFF, 0x00FF},
                                           ArrowCase{"Bytes4", k32, 0x00000000, 0x00FFFFFF,
                                                     0x000000FF}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MouseTest, EveryModeSetRebuildsTheArrowForTheNewSize) {
  // The sizes go up from 1 byte to 4, then down to 2 and 1, so a picture kept from the previous
  // size would show. The pointer is never moved, hence the arrow at (0, 0).
  for (const Kind& kind : {k8, k32, k16, k8}) {
    SetMode(kind);
    EXPECT_EQ(State().CursorRebuild, 1);
    core::ClearScreen(0);
    mouse::MouseShow();
    const uint32_t white = kind.bytes == 1 ? 0x0F : kind.bytes == 2 ? 0xFFFF : 0x00FFFFFF;
    ExpectArrowAt(0, 0, 0, white, 0);
    mouse::MouseHide();
  }
}

TEST_F(MouseTest, SetCursorImageTakesTheCallersPixels) {
  SetMode(k16);
  core::ClearScreen(0);
  // 512 bytes is exactly 16 x 16 pixels of 2 bytes. The fill gives 256 different values in a row,
  // so a picture copied from a shifted address does not match.
  uint8_t picture[512];
  for (int i = 0; i < 512; ++i) picture[i] = static_cast<uint8_t>(i * 7 + 1);
  platform::PinnedBuffer pinned(picture, sizeof picture);
  mouse::MouseSetCursorImage(pinned.address().offset, pinned.address().segment);
  EXPECT_EQ(std::memcmp(State().CursorImage + 4, picture, sizeof picture), 0);
  EXPECT_EQ(State().CursorRebuild, 0);
  // Nothing here called MouseShow: setting a picture also shows it, and cancels the pending
  // rebuild that would replace it with the arrow.
  EXPECT_EQ(State().CursorVisible, 1);
  // Pixel (3, 2) is number 16 * 2 + 3 = 35, so bytes 70 and 71: EBh and F2h, read as F2EBh.
  EXPECT_EQ(Raw(0, 3, 2), static_cast<uint32_t>(picture[70] | (picture[71] << 8)));
  // A later show keeps the picture: only a mode set asks for the arrow again.
  mouse::MouseHide();
  mouse::MouseShow();
  EXPECT_EQ(std::memcmp(State().CursorImage + 4, picture, sizeof picture), 0);
}

TEST_F(MouseTest, SetCursorImageFromAnAddressThatReachesNoMemoryChangesNothing) {
  SetMode(k16);
  core::ClearScreen(0);
  uint8_t small[100] = {};
  platform::PinnedBuffer pinned(small, sizeof small);  // shorter than 16 x 16 x 2 bytes
  // 4 leading bytes and 1024 for the largest picture, 16 x 16 pixels of 4 bytes.
  const std::vector<uint8_t> image(State().CursorImage, State().CursorImage + 4 + 1024);
  const std::vector<uint8_t> memory = AllMemory();
  mouse::MouseSetCursorImage(pinned.address().offset, pinned.address().segment);
  EXPECT_EQ(std::vector<uint8_t>(State().CursorImage, State().CursorImage + 4 + 1024), image);
  EXPECT_EQ(State().CursorVisible, 0);
  // The request for the arrow must survive the refused picture, or the next show would have no
  // picture built for this mode.
  EXPECT_EQ(State().CursorRebuild, 1);
  EXPECT_EQ(AllMemory(), memory);
}

TEST_F(MouseTest, MouseUpdateWhileHiddenNeverTouchesTheScreen) {
  core::ClearScreen(7);
  // Showing and hiding first leaves a built picture and a saved background behind, which a wrong
  // update could put on the screen.
  mouse::MouseShow();
  mouse::MouseHide();
  const std::vector<uint8_t> before = AllMemory();
  for (int i = 0; i < 5; ++i) {
    platform::MouseMoveTo(50 + 40 * i, 60 + 20 * i, 0);
    mouse::MouseUpdate();
  }
  EXPECT_EQ(mouse::MouseX(), 210);
  EXPECT_EQ(AllMemory(), before);
}

TEST_F(MouseTest, MouseUpdateMovesAVisibleCursor) {
  core::ClearScreen(7);
  mouse::MouseShow();
  platform::MouseMoveTo(50, 60, 0);
  mouse::MouseUpdate();
  EXPECT_EQ(State().drawn_x, 50);
  EXPECT_EQ(State().drawn_y, 60);
  EXPECT_EQ(core::GetPixel(1, 1), 7);
  ExpectArrowAt(0, 50, 60, 0x0F, 7);
  // Unmoved, nothing happens.
  core::PutPixel(52, 60, 9);
  mouse::MouseUpdate();
  EXPECT_EQ(core::GetPixel(52, 60), 9);
}

TEST_F(MouseTest, CursorIsDrawnOnTheVisiblePageAndLeavesTheDrawingStateAlone) {
  core::SetActivePage(1);
  core::ClearScreen(2);
  core::SetTransparentColor(0);
  const core::VideoState& v = core::GetVideoState();
  // A copy taken before the show, to compare with v, which refers to the state afterwards.
  const int16_t active_line = v.ActiveFirstLine;
  mouse::MouseSetPosition(20, 20);
  mouse::MouseShow();
  ExpectArrowAt(0, 20, 20, 0x0F, 0);
  EXPECT_EQ(Page(1), std::vector<uint32_t>(320 * 200, 2));
  EXPECT_EQ(v.ActiveFirstLine, active_line);
  EXPECT_EQ(v.TransparentKey, 0);
}

// Fills pages 0 to 2 with colours 1, 2, 3 and draws on page 2 with key 0.
class PageFlip : public MouseTest {
 protected:
  // The base SetUp must run first, as it sets the mode. Page 0 stays visible while the loop leaves
  // page 2 active, so visible and drawing page differ.
  void SetUp() override {
    MouseTest::SetUp();
    for (int16_t page = 0; page < 3; ++page) {
      core::SetActivePage(page);
      core::ClearScreen(page + 1);
    }
    // Key 0 equals the outline's raw value. A cursor drawn with the program's key would lose its
    // outline, and ExpectArrowAt would find the page's colour there.
    core::SetTransparentColor(0);
    mouse::MouseSetPosition(10, 10);
  }
};

TEST_F(PageFlip, CarriesADrawnCursorToTheNewPageAfterOneRetraceWait) {
  mouse::MouseShow();
  ExpectArrowAt(0, 10, 10, 0x0F, 1);
  const int16_t active_line = core::GetVideoState().ActiveFirstLine;
  // The counter keeps running, so only the difference across ShowPage tells how long it waited.
  const uint32_t reads = platform::RetraceReads();
  core::ShowPage(1);
  // One wait for the start of a retrace takes 2 to 5 reads of a status that changes every
  // two reads; a second wait would take at least 4 more.
  const uint32_t waited = platform::RetraceReads() - reads;
  EXPECT_GE(waited, 2u);
  EXPECT_LE(waited, 5u);
  EXPECT_EQ(State().CursorVisible, 1);
  ExpectArrowAt(1, 10, 10, 0x0F, 2);
  EXPECT_EQ(Page(0), std::vector<uint32_t>(320 * 200, 1));
  EXPECT_EQ(Page(2), std::vector<uint32_t>(320 * 200, 3));
  EXPECT_EQ(core::GetVideoState().ActiveFirstLine, active_line);
  EXPECT_EQ(core::GetVideoState().TransparentKey, 0);

  // The background must have been saved anew from page 1; one kept from page 0 would leave a
  // square of 1s here.
  mouse::MouseHide();
  EXPECT_EQ(Page(1), std::vector<uint32_t>(320 * 200, 2));
}

TEST_F(PageFlip, FollowsThePointerToItsNewPlace) {
  mouse::MouseShow();
  // No MouseUpdate follows the move: ShowPage itself must take the arrow off page 0 at (10, 10)
  // and draw it at the pointer's new place.
  platform::MouseMoveTo(100, 80, 0);
  core::ShowPage(2);
  ExpectArrowAt(2, 100, 80, 0x0F, 3);
  EXPECT_EQ(Page(0), std::vector<uint32_t>(320 * 200, 1));
}

TEST_F(PageFlip, NeverWaitsWithoutADrawnCursor) {
  const std::vector<uint8_t> before = AllMemory();
  const uint32_t reads = platform::RetraceReads();
  core::ShowPage(1);
  EXPECT_EQ(platform::RetraceReads(), reads);
  EXPECT_EQ(AllMemory(), before);
  EXPECT_EQ(core::GetVideoState().VisiblePage, 1);

  // A drawn cursor and a page that is not shown (out of range, or already visible).
  mouse::MouseShow();
  const std::vector<uint8_t> drawn = AllMemory();
  // Neither call changes the page, so each must return before touching the cursor or waiting;
  // reads is still the count from the start of the test.
  core::ShowPage(99);
  core::ShowPage(1);
  EXPECT_EQ(platform::RetraceReads(), reads);
  EXPECT_EQ(AllMemory(), drawn);
}

}  // namespace
