// The mouse settings and the cursor used the way a program other than the game might use
// them: ranges reversed or reaching the ends of the 16-bit range, the cursor there, shown,
// moved, hidden and carried over at page flips.
#include <cstring>
#include <vector>

#include "core/core.h"
#include "mouse/mouse.h"
#include "platform/mouse_driver.h"
#include "platform/video_memory.h"
#include "svga/svga.h"
#include "svga_fixture.h"

namespace {

using namespace svga_test;

struct Place {
  const char* name;
  int16_t x1, y1, x2, y2;  // the range given to SetMouseRange
  int x, y;                // where the pointer is moved (clamped by the driver)
};

const Place kPlaces[] = {
    {"RightEnd", 0, 0, 32767, 32767, 32767, 10},
    {"BottomEnd", 0, 0, 32767, 32767, 10, 32767},
    {"BothEnds", 0, 0, 32767, 32767, 32767, 32767},
    {"NearRightEnd", 32767, 0, 0, 32767, 32760, 50},
    {"NearBottomEnd", 0, 32767, 32767, 0, 100, 32755},
    {"LastUnwrapped", 0, 0, 32767, 32767, 32752, 32752},
    {"NegativeEnds", -32768, -32768, 32767, 32767, -32768, -32768},
    {"LeftOfThePage", -32768, -32768, 0, 0, -9, -3},
};

uint16_t HeaderWord(const uint8_t* record, int i) {
  uint16_t w;
  std::memcpy(&w, record + 2 * i, 2);
  return w;
}

std::vector<uint8_t> AllMemory() {
  return std::vector<uint8_t>(platform::VideoMemory(),
                              platform::VideoMemory() + platform::VideoMemorySize());
}

class CursorAtTheEnds : public SvgaTest {
 protected:
  void SetMode(int16_t depth) {
    Boot(Adapter({Mode(0x100, 320, 200, 8), Mode(0x10D, 320, 200, 15),
                  Mode(0x10E, 320, 200, 16), Mode(0x10F, 320, 200, 32)}));
    svga::SetVesaMode(320, 200, depth);
  }
};

// The background under the cursor is captured into a record of 16 x 16 pixels at most,
// wherever the range lets the pointer go; nothing is drawn or restored off the page, and
// the cursor works as before when it comes back.
TEST_F(CursorAtTheEnds, CaptureStaysInsideTheCursorRecords) {
  for (int16_t depth : {int16_t{8}, int16_t{16}, int16_t{32}}) {
    for (const Place& p : kPlaces) {
      SetMode(depth);
      core::ClearScreen(3);
      const std::vector<uint8_t> page = AllMemory();
      int16_t x1 = p.x1, y1 = p.y1, x2 = p.x2, y2 = p.y2;
      svga::SetMouseRange(x1, y1, x2, y2);
      platform::MouseMoveTo(p.x, p.y, 0);
      mouse::MouseShow();
      const mouse::MouseState& s = mouse::GetMouseState();
      ASSERT_EQ(s.drawn_x, p.x) << p.name;
      ASSERT_EQ(s.drawn_y, p.y) << p.name;
      const uint8_t* background = s.CursorBackground;
      EXPECT_LE(HeaderWord(background, 0), 15) << p.name << " at depth " << depth;
      EXPECT_LE(HeaderWord(background, 1), 15) << p.name << " at depth " << depth;
      // Moved along the edge, flipped to page 1 and back, then hidden.
      platform::MouseMoveTo(p.x - 1, p.y - 1, 0);
      mouse::MouseUpdate();
      EXPECT_LE(HeaderWord(background, 0), 15) << p.name;
      EXPECT_LE(HeaderWord(background, 1), 15) << p.name;
      core::ShowPage(1);
      // The record put back on the page no longer shown describes the area it holds.
      EXPECT_EQ(HeaderWord(s.CursorBackup, 0), HeaderWord(background, 0)) << p.name;
      EXPECT_EQ(HeaderWord(s.CursorBackup, 1), HeaderWord(background, 1)) << p.name;
      core::ShowPage(0);
      mouse::MouseHide();
      EXPECT_EQ(AllMemory(), page) << p.name << " at depth " << depth;
      // Back on the page the cursor covers and restores its square as always.
      int16_t a = 0, b = 0, c = 319, d = 199;
      svga::SetMouseRange(a, b, c, d);
      mouse::MouseSetPosition(40, 50);
      mouse::MouseShow();
      EXPECT_EQ(HeaderWord(background, 0), 15) << p.name;
      EXPECT_EQ(HeaderWord(background, 1), 15) << p.name;
      EXPECT_NE(AllMemory(), page) << p.name;
      mouse::MouseHide();
      EXPECT_EQ(AllMemory(), page) << p.name;
    }
  }
}

}  // namespace
