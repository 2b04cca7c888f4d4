// The paddle, the status bar and the pause screen, drawn on a prepared page.
#include <gtest/gtest.h>

#include <string>

#include "core/core.h"
#include "game/game.h"
#include "mouse/mouse.h"
#include "svga/svga.h"
#include "tests/game/game_harness.h"

namespace kardo_test {
namespace {

// Draws the paddle, status bar and pause screen on a prepared page and reads the pixels back.
// Tests set the game state or the pointer, call the drawing function, then check pixels against
// colour 0 or against reference text drawn on another page. Drawing and reading share one active
// page, which the helpers below switch and leave switched, so the order of calls matters. TearDown
// detaches the host while the fixture's members still exist.
class Status : public ::testing::Test {
 protected:
  void SetUp() override { PrepareGamePage(host_, 160); }
  void TearDown() override { platform::SetHost(nullptr); }

  // True where page `page` holds colour `colour` at (x, y).
  static bool Is(int16_t page, int x, int y, int32_t colour) {
    core::SetActivePage(page);
    return Pixel(x, y) == colour;
  }
  // Draws `text` as PrintAt does on an otherwise black page `page`.
  static void Reference(int16_t page, int16_t x, int16_t y, const std::string& text,
                        int32_t background) {
    core::SetActivePage(page);
    core::ClearScreen(0);
    svga::PrintAt(x, y, text, 30, background);
  }

  GameFolder folder_;
  ScriptHost host_;
};

struct PaddleCase {
  // The pointer is the position asked for; want_pointer is where the limits push it. Columns
  // first_x to last_x are inclusive: size 2 at 150 covers 130 to 169.
  int16_t size, pointer;
  int16_t want_pointer, first_x, last_x;
};

TEST_F(Status, PaddleFollowsThePointerWithinItsLimits) {
  const PaddleCase cases[] = {
      {1, 5, 30, 0, 60},      {2, 5, 20, 0, 39},      {3, 5, 10, 0, 19},
      {1, 310, 282, 252, 311}, {2, 310, 292, 272, 311}, {3, 310, 302, 292, 311},
      {2, 150, 150, 130, 169},
  };
  for (const PaddleCase& c : cases) {
    core::ClearScreen(0);
    game::State().PaddleSize = c.size;
    mouse::MouseSetPosition(c.pointer, 100);
    game::DrawPaddleAndStatus();
    EXPECT_EQ(mouse::MouseX(), c.want_pointer) << "size " << c.size << " at " << c.pointer;
    for (int y = 180; y <= 184; ++y) {
      // A paddle at the left edge has no column before it to test.
      if (c.first_x > 0) {
        EXPECT_EQ(Pixel(c.first_x - 1, y), 0) << "size " << c.size;
      }
      for (int x = c.first_x; x <= c.last_x; ++x)
        ASSERT_NE(Pixel(x, y), 0) << "size " << c.size << " x " << x << " y " << y;
      // Column 312 belongs to the side bar, so a paddle ending at 311 has no black neighbour.
      if (c.last_x < 311) {
        EXPECT_EQ(Pixel(c.last_x + 1, y), 0) << "size " << c.size;
      }
    }
    EXPECT_EQ(Pixel(c.first_x, 179), 0);
    EXPECT_EQ(Pixel(c.first_x, 185), 0);
  }
}

TEST_F(Status, OtherPaddleSizesDrawNoPaddleAndLeaveThePointer) {
  game::State().PaddleSize = 0;
  // Sizes 1 to 3 would push 5 to 30, 20 or 10, so an unmoved pointer shows that no limit was
  // applied.
  mouse::MouseSetPosition(5, 100);
  game::DrawPaddleAndStatus();
  EXPECT_EQ(mouse::MouseX(), 5);
  for (int x = 0; x < 312; ++x) ASSERT_EQ(Pixel(x, 182), 0);
}

struct CountCase {
  int16_t balls;
  const char* text;
};

TEST_F(Status, BallCountStandsInColour3FromX58) {
  const CountCase cases[] = {{200, "200"}, {199, "199"}, {7, "7"}, {0, "0"}};
  for (const CountCase& c : cases) {
    core::SetActivePage(1);
    core::ClearScreen(0);
    game::State().BallsLeft = c.balls;
    game::DrawPaddleAndStatus();
    core::SetActivePage(2);
    core::ClearScreen(0);
    svga::PrintAt(58, 192, c.text, 3, -1);
    // Counting the lit pixels keeps two blank pages from passing as a match.
    int lit = 0;
    for (int y = 188; y < 200; ++y) {
      for (int x = 40; x < 120; ++x) {
        const bool want = Is(2, x, y, 3);
        ASSERT_EQ(Is(1, x, y, 3), want) << c.balls << " at " << x << "," << y;
        lit += want;
      }
    }
    EXPECT_GT(lit, 0);
  }
}

TEST_F(Status, SideBarAndStatusBarAreSolidWhereTheBallMeetsThem) {
  game::DrawPaddleAndStatus();
  for (int y = 0; y < 200; ++y) ASSERT_NE(Pixel(312, y), 0) << "side bar row " << y;
  for (int x = 0; x < 312; ++x) ASSERT_NE(Pixel(x, 190), 0) << "status bar column " << x;
}

TEST_F(Status, PauseScreenShowsSpeedPaddleAndPrompt) {
  mouse::MouseSetPosition(100, 100);
  // The space at the first poll lets the pause end after its four frames.
  host_.Key(1, " ");
  game::PauseScreen();
  EXPECT_EQ(game::State().BallX, 100);
  EXPECT_EQ(game::State().BallY, 179);
  // The last of the four frames is on page 4; references go to page 6.
  Reference(6, 0, 0, "speed 4/6 40000", 0);
  // The text has 15 characters of 8 pixels; 40000 is the speed a game starts with.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 15 * 8; ++x)
      ASSERT_EQ(Is(4, x, y, 30), Is(6, x, y, 30)) << x << "," << y;
  Reference(6, 70, 170, "press space to continue", -1);
  for (int y = 170; y < 178; ++y)
    for (int x = 70; x < 70 + 23 * 8; ++x)
      ASSERT_EQ(Is(4, x, y, 30), Is(6, x, y, 30)) << x << "," << y;
  // The last comparison left page 6 active, so page 4 must be selected again.
  core::SetActivePage(4);
  EXPECT_EQ(Pixel(79, 182), 0);
  // The medium paddle around 100 covers 80 to 119.
  EXPECT_NE(Pixel(80, 182), 0);
  EXPECT_NE(Pixel(119, 182), 0);
  EXPECT_EQ(Pixel(120, 182), 0);
  // The ball is not drawn on the pause screen.
  EXPECT_EQ(Pixel(101, 179), 0);
}

}  // namespace
}  // namespace kardo_test
