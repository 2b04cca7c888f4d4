// The mouse driver: ranges and clamping, warps, the event mask and the handler calls.
#include <gtest/gtest.h>

#include <vector>

#include "platform/interrupts.h"
#include "platform/mouse_driver.h"
#include "platform_test_support.h"

namespace {

using namespace platform;
using platform_test::Call;
using platform_test::Regs;
using platform_test::ScopedHost;
using platform_test::U16;

// The arguments of one handler call; the defaulted comparison lets a whole call be checked with a
// single EXPECT_EQ.
struct Event {
  uint16_t buttons, x, y;
  bool operator==(const Event&) const = default;
};
// Global because the handler is a plain function with no context argument, so calls from one test
// would show up in the next unless SetUp cleared them.
std::vector<Event> events;
void Handler(uint16_t buttons, uint16_t x, uint16_t y) { events.push_back({buttons, x, y}); }

// Function 0Ch takes the event mask in CX and the handler's far address in ES:DX. Regs has no
// parameter for ES, so it is set afterwards.
void Install(uint16_t mask, MouseHandler handler = &Handler) {
  const FarPtr where = CodeAddress(handler);
  Registers r = Regs(0x000C, 0, mask, where.offset);
  r.es = static_cast<int16_t>(where.segment);
  Call(0x33, r);
}

// Function 7 sets the horizontal range and 8 the vertical one, with the bounds in CX and DX.
void Range(uint16_t function, int16_t a, int16_t b) {
  Call(0x33, Regs(function, 0, U16(a), U16(b)));
}

class MouseDriverTest : public ::testing::Test {
 protected:
  void SetUp() override { events.clear(); }
  ScopedHost machine;
};

TEST_F(MouseDriverTest, PositionAndButtonsReadBack) {
  MouseMoveTo(100, 50, 1);
  const Registers r = Call(0x33, Regs(0x0003));
  EXPECT_EQ(r.bx, 1);
  EXPECT_EQ(r.cx, 100);
  EXPECT_EQ(r.dx, 50);
}

TEST_F(MouseDriverTest, HostMotionIsClampedToTheRanges) {
  Range(0x0007, 10, 300);
  Range(0x0008, 5, 150);
  struct Case {
    int x, y;
    // The last row needs clamping before narrowing: 1 << 30 cut to 16 bits is 0, which would end
    // at x = 10 instead of 300.
    int16_t ex, ey;
  } cases[] = {{-1000, -1000, 10, 5}, {50, 60, 50, 60}, {301, 151, 300, 150},
               {1 << 30, -(1 << 30), 300, 5}};
  for (const Case& c : cases) {
    MouseMoveTo(c.x, c.y, 0);
    EXPECT_EQ(MouseDriver().x, c.ex);
    EXPECT_EQ(MouseDriver().y, c.ey);
  }
  // Relative motion from the corner, far beyond any range, stays in it too.
  MouseMoveBy(2147483647, 2147483647, 0);
  // Adding 2147483647 to x = 300 does not fit a 32-bit int, so a plain int sum would overflow
  // before it could be clamped.
  EXPECT_EQ(MouseDriver().x, 300);
  EXPECT_EQ(MouseDriver().y, 150);
  // Motion back counts from the clamped corner, not from the overshoot: 300 - 7 = 293 and 150 - 8
  // = 142.
  MouseMoveBy(-7, -8, 0);
  EXPECT_EQ(MouseDriver().x, 293);
  EXPECT_EQ(MouseDriver().y, 142);
}

TEST_F(MouseDriverTest, NewRangesClampThePositionAndTakeReversedPairs) {
  MouseMoveTo(500, 190, 0);
  Range(0x0007, 300, 20);  // reversed: taken as 20..300
  Range(0x0008, 0, 100);
  EXPECT_EQ(MouseDriver().min_x, 20);
  EXPECT_EQ(MouseDriver().max_x, 300);
  // The range calls alone pull the position in, from 500 to 300 and from 190 to 100, with no mouse
  // motion in between.
  EXPECT_EQ(MouseDriver().x, 300);
  EXPECT_EQ(MouseDriver().y, 100);
}

TEST_F(MouseDriverTest, ProgramMovesAreClampedCountedAndShownToTheHost) {
  Range(0x0007, 0, 320);
  Range(0x0008, 0, 200);
  Call(0x33, Regs(0x0004, 0, 400, 7));
  // -5 travels as FFFBh and has to be read as signed; taken as 65531 it would clamp to 320, not 0.
  Call(0x33, Regs(0x0004, 0, U16(-5), 20));
  EXPECT_EQ(MouseDriver().warps, 2u);
  const std::vector<std::pair<int16_t, int16_t>> moves = {{320, 7}, {0, 20}};
  EXPECT_EQ(machine.host.pointer_moves, moves);
  // A program move calls no handler: it is not an event of the mouse.
  Install(0x7F);
  // This changes the position while the mask includes motion, so only the source of the move can
  // explain the silence.
  Call(0x33, Regs(0x0004, 0, 10, 10));
  EXPECT_TRUE(events.empty());
}

TEST_F(MouseDriverTest, HandlerIsCalledForTheEventsInItsMask) {
  struct Case {
    const char* name;
    uint16_t mask;
    int x, y;
    uint16_t buttons;
    bool called;
  } cases[] = {
      {"motion, all events", 0x7F, 10, 10, 0, true},
      {"no change at all", 0x7F, 10, 10, 0, false},
      {"motion, buttons only", 0x7E, 20, 10, 0, false},
      {"left press, motion only", 0x01, 20, 10, 1, false},
      {"left release", 0x04, 20, 10, 0, true},
      {"right press", 0x08, 20, 10, 2, true},
      {"right release", 0x10, 20, 10, 0, true},
      {"middle press", 0x20, 20, 10, 4, true},
      {"middle release", 0x40, 20, 10, 0, true},
      {"mask 0", 0x00, 30, 30, 7, false},
  };
  // The rows depend on their order, since each is compared with the position and buttons the
  // previous one left. The third row moves to x = 20 uncalled, so the left press after it involves
  // no motion and mask 01h stays silent.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Install(c.mask);
    events.clear();
    MouseMoveTo(c.x, c.y, c.buttons);
    if (c.called) {
      // An assertion, because events[0] must not be read when no call came.
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0], (Event{c.buttons, static_cast<uint16_t>(c.x),
                                  static_cast<uint16_t>(c.y)}));
    } else {
      EXPECT_TRUE(events.empty());
    }
  }
}

TEST_F(MouseDriverTest, HandlerGetsTheClampedPosition) {
  Range(0x0007, 0, 320);
  Install(0x7F);
  MouseMoveTo(1000, 50, 0);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], (Event{0, 320, 50}));
}

TEST_F(MouseDriverTest, AnAddressThatIsNoHandlerCallsNothing) {
  Registers r = Regs(0x000C, 0, 0x7F, 0x1234);
  r.es = 0x5678;
  Call(0x33, r);
  MouseMoveTo(5, 5, 1);
  EXPECT_TRUE(events.empty());
  // The mask is stored even though the address matches no handler.
  EXPECT_EQ(MouseDriver().event_mask, 0x7F);
}

TEST_F(MouseDriverTest, SensitivityIsStored) {
  Call(0x33, Regs(0x001A, 30, 40, 64));
  EXPECT_EQ(MouseDriver().speed_x, 30);
  EXPECT_EQ(MouseDriver().speed_y, 40);
  EXPECT_EQ(MouseDriver().double_speed, 64);
}

TEST_F(MouseDriverTest, ResetForgetsTheHandler) {
  Install(0x7F);
  ResetMachine(SvgaProfile());
  // Motion and a left press together would both have passed the old mask 7Fh.
  MouseMoveTo(9, 9, 1);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(MouseDriver().warps, 0u);
}

TEST(CodeAddress, OneAddressPerHandler) {
  const FarPtr a = CodeAddress(&Handler);
  const FarPtr b = CodeAddress(&Handler);
  EXPECT_EQ(a.segment, b.segment);
  EXPECT_EQ(a.offset, b.offset);
  EXPECT_NE(a.segment, 0);
  // A code address is no data: it resolves to no memory.
  EXPECT_EQ(ResolveFar(a.segment, a.offset, 1), nullptr);
}

}  // namespace
