// One ball step at a time on a prepared page: the probes, the bounces, the walls, the
// brick hits and the lost ball.
#include <gtest/gtest.h>

#include <vector>

#include "core/core.h"
#include "game/game.h"
#include "mouse/mouse.h"
#include "platform/keyboard.h"
#include "tests/game/game_harness.h"

namespace kardo_test {
namespace {

class BallStep : public ::testing::Test {
 protected:
  void SetUp() override { PrepareGamePage(host_, 160); }
  void TearDown() override { platform::SetHost(nullptr); }

  static void Step() {
    switch (game::State().BallDir) {
      case 1: game::StepDownRight(); break;
      case 2: game::StepDownLeft(); break;
      case 3: game::StepUpRight(); break;
      case 4: game::StepUpLeft(); break;
    }
  }
  static void Place(int16_t x, int16_t y, int16_t dir) {
    game::GameState& s = game::State();
    s.BallX = x;
    s.BallY = y;
    s.BallDir = dir;
  }

  GameFolder folder_;
  ScriptHost host_;
};

struct FreeStepCase {
  int16_t dir, x, y;        // before
  int16_t want_x, want_y;   // after, same direction
};

TEST_F(BallStep, MovesOnePixelDiagonallyThroughEmptySpace) {
  const FreeStepCase cases[] = {
      {1, 100, 100, 101, 101}, {2, 100, 100, 99, 101},
      {3, 100, 100, 101, 99},  {4, 100, 100, 99, 99},
  };
  for (const FreeStepCase& c : cases) {
    Place(c.x, c.y, c.dir);
    Step();
    EXPECT_EQ(game::State().BallX, c.want_x) << "direction " << c.dir;
    EXPECT_EQ(game::State().BallY, c.want_y) << "direction " << c.dir;
    EXPECT_EQ(game::State().BallDir, c.dir);
  }
}

TEST_F(BallStep, LeftEdgeBounceEndsAtSevenMovingUpRight) {
  // The side point lies outside the screen; HitBrick sees x = -4, clamps it to 1 and
  // looks up column 0 of the ball's row, where a brick takes the hit.
  game::State().Grid[10][0] = 1;
  Place(1, 100, 4);
  game::StepUpLeft();
  EXPECT_EQ(game::State().BallX, 7);
  EXPECT_EQ(game::State().BallY, 99);
  EXPECT_EQ(game::State().BallDir, 3);
  EXPECT_EQ(game::State().Grid[10][0], 2);
}

TEST_F(BallStep, DownLeftMovesAndBouncesInTheSameStep) {
  Place(2, 100, 2);
  game::StepDownLeft();
  // Free move to x = 1, then the side point (-1, 101) is off the screen: bounce on H.
  EXPECT_EQ(game::State().BallX, 7);
  EXPECT_EQ(game::State().BallY, 102);
  EXPECT_EQ(game::State().BallDir, 1);
}

TEST_F(BallStep, BouncesOffThePaddleTopRowAt178) {
  mouse::MouseSetPosition(120, 100);  // medium paddle over x 100..139
  game::DrawPaddleAndStatus();
  Place(118, 178, 1);
  game::StepDownRight();
  EXPECT_EQ(game::State().BallX, 119);
  EXPECT_EQ(game::State().BallY, 177);
  EXPECT_EQ(game::State().BallDir, 3);
  for (int c = 0; c < 21; ++c) EXPECT_EQ(game::State().Grid[18][c], 0);
}

TEST_F(BallStep, PassesBesideThePaddleWhereThePageIsBlack) {
  mouse::MouseSetPosition(120, 100);
  game::DrawPaddleAndStatus();
  Place(60, 178, 1);
  game::StepDownRight();
  EXPECT_EQ(game::State().BallY, 179);
  EXPECT_EQ(game::State().BallDir, 1);
}

TEST_F(BallStep, HitsTheBrickAboveAndTurnsDown) {
  game::GameState& s = game::State();
  s.Grid[5][5] = 1;  // covers x 120..143, y 50..59
  game::DrawField();
  Place(130, 61, 3);
  game::StepUpRight();
  // The vertical probe hits first; the brick under (130, 56) takes the hit.
  EXPECT_EQ(s.Grid[5][5], 2);
  EXPECT_EQ(s.BallX, 131);
  EXPECT_EQ(s.BallY, 62);
  EXPECT_EQ(s.BallDir, 1);
}

struct WallCase {
  const char* name;
  int16_t dir, x, y;
  int16_t want_x, want_y, want_dir;
};

TEST_F(BallStep, ScreenEdgesTurnTheBall) {
  const WallCase cases[] = {
      // Off the top: bounce on V, HitBrick clamps y to 1, the undo leaves 6, then down.
      {"top, up-right", 3, 100, 1, 101, 7, 1},
      {"top, up-left", 4, 100, 1, 99, 7, 2},
      // The side bar's pixels are solid like any other.
      {"side bar, up-right", 3, 310, 100, 309, 99, 4},
      {"side bar, down-right", 1, 310, 100, 309, 101, 2},
      // In a corner both the side and the vertical point hit: up-right takes V first,
      // the other directions H first.
      {"top right corner, up-right", 3, 310, 1, 311, 7, 1},
      {"top left corner, up-left", 4, 1, 1, 7, 1, 2},
  };
  for (const WallCase& c : cases) {
    game::DrawPaddleAndStatus();  // the side bar at x 312..319
    Place(c.x, c.y, c.dir);
    Step();
    EXPECT_EQ(game::State().BallX, c.want_x) << c.name;
    EXPECT_EQ(game::State().BallY, c.want_y) << c.name;
    EXPECT_EQ(game::State().BallDir, c.want_dir) << c.name;
  }
}

// How far the ball looks: the side and vertical probes lie two pixels from the ball's
// position, so an obstacle two pixels away turns it and one three pixels away does not. A
// ball moving down-left probes again after its free move, so there the distances count
// from the moved position. The paddle is medium at pointer 120 (x 100..139, y 180..184)
// unless a case says otherwise; every sprite of the game is solid to its edges.
struct ReachCase {
  const char* name;
  int16_t paddle_size, pointer;  // the paddle drawn with the status bar and the side bar
  int16_t pixel_x, pixel_y;      // a one-pixel obstacle in colour 15, or -1
  int16_t dir, x, y;             // the ball before the step
  int16_t want_x, want_y, want_dir;
  int16_t row19_column;          // a code-1 cell in row 19 that a bounce must hit, or -1
  bool row19_hit;
};

TEST_F(BallStep, ObstaclesTwoPixelsAwayTurnTheBallAndThreePixelsAwayDoNot) {
  const ReachCase cases[] = {
      // Down-left over the paddle's top row: free move to (129, 178), V (129, 180) hits.
      {"paddle top 2 px below", 2, 120, -1, -1, 2, 130, 177, 128, 177, 4, -1, false},
      {"paddle top 3 px below", 2, 120, -1, -1, 2, 130, 176, 129, 177, 2, -1, false},
      // Down-left beside the paddle's right end (x 139): H (139, 182) hits after the move.
      {"paddle right end 2 px beside", 2, 120, -1, -1, 2, 142, 181, 142, 183, 1, -1, false},
      {"paddle right end 3 px beside", 2, 120, -1, -1, 2, 143, 181, 142, 182, 2, -1, false},
      // Down-left above the top-right corner: only D (139, 180) hits; no move after it.
      {"paddle top-right corner 2 px", 2, 120, -1, -1, 2, 142, 177, 141, 178, 3, -1, false},
      {"paddle top-right corner 3 px", 2, 120, -1, -1, 2, 143, 177, 142, 178, 2, -1, false},
      // Down-right beside the left end (x 100): D and H hit, the ball turns on H.
      {"paddle left end 2 px beside", 2, 120, -1, -1, 1, 98, 181, 97, 182, 2, -1, false},
      {"paddle left end 3 px beside", 2, 120, -1, -1, 1, 97, 181, 98, 182, 1, -1, false},
      // Down-right above the top-left corner: only D hits and turns both ways.
      {"paddle top-left corner 2 px", 2, 120, -1, -1, 1, 98, 178, 98, 178, 4, -1, false},
      {"paddle top-left corner 3 px", 2, 120, -1, -1, 1, 97, 177, 98, 178, 1, -1, false},
      // Up-right under the paddle: V (120, 184) meets its bottom row.
      {"paddle bottom 2 px above", 2, 120, -1, -1, 3, 120, 186, 121, 187, 1, -1, false},
      {"paddle bottom 3 px above", 2, 120, -1, -1, 3, 120, 187, 121, 186, 3, -1, false},
      // The wide paddle at its right limit reaches x 312 under the side bar: the paddle
      // below turns the ball on V; the side bar, three pixels beside it, does not count.
      {"side bar 3 px beside over the wide paddle", 1, 282, -1, -1, 1, 309, 178, 310, 177, 3,
       -1, false},
      {"side bar 2 px beside over the wide paddle", 1, 282, -1, -1, 1, 310, 178, 309, 179, 2,
       -1, false},
      // Down-left over the status bar (y 190..199): the bounce looks up row 19, then the
      // ball is lost all the same and waits at the pointer.
      {"status bar 2 px below", 2, 120, -1, -1, 2, 50, 187, 120, 179, 3, 2, true},
      {"status bar 3 px below", 2, 120, -1, -1, 2, 50, 186, 120, 179, 3, 2, false},
      // A single pixel: beside or below a ball moving down-left after its move to (99, 101).
      {"pixel 2 px beside", 2, 120, 97, 101, 2, 100, 100, 100, 102, 1, -1, false},
      {"pixel 3 px beside", 2, 120, 96, 101, 2, 100, 100, 99, 101, 2, -1, false},
      {"pixel 2 px below", 2, 120, 99, 103, 2, 100, 100, 98, 100, 4, -1, false},
      {"pixel 3 px below", 2, 120, 99, 104, 2, 100, 100, 99, 101, 2, -1, false},
      // And diagonally ahead of a ball moving down-right.
      {"pixel 2 px diagonally", 2, 120, 102, 102, 1, 100, 100, 100, 100, 4, -1, false},
      {"pixel 3 px diagonally", 2, 120, 103, 103, 1, 100, 100, 101, 101, 1, -1, false},
  };
  host_.SpaceWhenIdle();  // a lost ball's pause screen ends at once
  for (const ReachCase& c : cases) {
    PrepareGamePage(host_, c.pointer);
    game::GameState& s = game::State();
    s.PaddleSize = c.paddle_size;
    game::DrawPaddleAndStatus();
    if (c.pixel_x >= 0) core::PutPixel(c.pixel_x, c.pixel_y, 15);
    if (c.row19_column >= 0) s.Grid[19][c.row19_column] = 1;
    Place(c.x, c.y, c.dir);
    Step();
    EXPECT_EQ(s.BallX, c.want_x) << c.name;
    EXPECT_EQ(s.BallY, c.want_y) << c.name;
    EXPECT_EQ(s.BallDir, c.want_dir) << c.name;
    if (c.row19_column >= 0) {
      EXPECT_EQ(s.Grid[19][c.row19_column], c.row19_hit ? 2 : 1) << c.name;
    }
  }
}

struct LostCase {
  int16_t dir, x;
  int16_t want_dir;
};

TEST_F(BallStep, BallBelowThePaddleIsLostAndWaitsOnThePaddle) {
  const LostCase cases[] = {{1, 100, 4}, {2, 100, 3}};
  uint32_t poll = 1;
  for (const LostCase& c : cases) {
    const int16_t before = game::State().BallsLeft;
    host_.Key(poll, " ");
    poll += 4;  // one pause screen of four frames
    mouse::MouseSetPosition(200, 100);
    Place(c.x, 185, c.dir);
    Step();
    const game::GameState& s = game::State();
    EXPECT_EQ(s.BallsLeft, before - 1);
    EXPECT_EQ(s.BallX, 200);
    EXPECT_EQ(s.BallY, 179);
    EXPECT_EQ(s.BallDir, c.want_dir);
    EXPECT_EQ(s.ContinueFlag, 0);
    EXPECT_EQ(platform::PollCount(), poll - 1);
  }
}

TEST_F(BallStep, OtherDirectionsMakeNoStep) {
  game::State().Page = 1;
  Place(100, 100, 0);
  host_.SpaceWhenIdle();
  game::PlayFrame();
  EXPECT_EQ(game::State().BallX, 100);
  EXPECT_EQ(game::State().BallY, 100);
}

struct HitCase {
  int16_t code, want_code;
  int16_t want_kind;  // capsule released into slot 1, 0 for none
};

TEST_F(BallStep, HitBrickStepsTheCodeDownOrReleasesACapsule) {
  const HitCase cases[] = {
      {1, 2, 0}, {2, 3, 0}, {3, 4, 0}, {4, 0, 0}, {0, 0, 0}, {5, 5, 0},
      {100, 100, 0}, {-1, -1, 0}, {101, 0, 1}, {102, 0, 2}, {103, 103, 0},
  };
  for (const HitCase& c : cases) {
    PrepareGamePage(host_, 160);
    game::GameState& s = game::State();
    s.Grid[7][3] = c.code;  // cell x 72..95, y 70..79
    s.BallX = 80;
    s.BallY = 75;
    game::HitBrick();
    EXPECT_EQ(s.Grid[7][3], c.want_code) << "code " << c.code;
    EXPECT_EQ(s.Capsules[1].Active, c.want_kind != 0 ? 1 : 0) << "code " << c.code;
    // Codes above 100 run the slot search, released or not.
    EXPECT_EQ(s.NextSlot, c.code > 100 ? 1 : 0) << "code " << c.code;
    if (c.want_kind != 0) {
      EXPECT_EQ(s.Capsules[1].Kind, c.want_kind);
      EXPECT_EQ(s.Capsules[1].X, 72);
      EXPECT_FLOAT_EQ(s.Capsules[1].Y, 70.0f);
    }
  }
}

TEST_F(BallStep, FourHitsClearACodeOneBrickShowingEachStage) {
  const auto sheet = BlockSheet();
  // Tiles of codes 2, 3, 4 in the sheet, and 0 for the empty cell.
  const int tile_x[] = {0, 24, 24};
  const int tile_y[] = {10, 0, 10};
  game::GameState& s = game::State();
  s.Grid[4][6] = 1;  // cell x 144..167, y 40..49
  for (int hit = 0; hit < 4; ++hit) {
    s.BallX = 150;
    s.BallY = 45;
    game::HitBrick();
    core::ClearScreen(0);
    game::DrawField();
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 24; ++x) {
        const int32_t want = hit < 3 ? sheet[tile_y[hit] + y][tile_x[hit] + x] : 0;
        ASSERT_EQ(Pixel(144 + x, 40 + y), want) << "after hit " << hit + 1;
      }
    }
  }
  EXPECT_EQ(s.Grid[4][6], 0);
}

struct SlotCase {
  const char* name;
  int16_t next_slot;
  std::vector<int> active;  // slots already falling
  int16_t want_slot;        // 0: nothing released
  int16_t want_next;
};

TEST_F(BallStep, SlotSearchStaysWithinTheTenSlots) {
  const SlotCase cases[] = {
      {"first search", 0, {}, 1, 1},
      {"skips falling slots", 3, {4, 5}, 6, 6},
      {"after slot 10 wraps to 1", 10, {}, 1, 1},
      {"wraps past falling slots", 9, {10, 1}, 2, 2},
      {"all ten falling: nothing", 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0, 4},
  };
  for (const SlotCase& c : cases) {
    PrepareGamePage(host_, 160);
    game::GameState& s = game::State();
    s.NextSlot = c.next_slot;
    for (int i : c.active) {
      s.Capsules[i].Active = 1;
      s.Capsules[i].Kind = 2;
      s.Capsules[i].X = 0;
      s.Capsules[i].Y = 0.0f;
    }
    s.Grid[2][2] = 101;
    s.BallX = 50;
    s.BallY = 25;
    game::HitBrick();
    EXPECT_EQ(s.NextSlot, c.want_next) << c.name;
    if (c.want_slot == 0) {
      // The capsule brick stays for a later hit.
      EXPECT_EQ(s.Grid[2][2], 101) << c.name;
      for (int i = 1; i <= 10; ++i) EXPECT_EQ(s.Capsules[i].Kind, 2) << c.name;
    } else {
      EXPECT_EQ(s.Grid[2][2], 0) << c.name;
      EXPECT_EQ(s.Capsules[c.want_slot].Active, 1) << c.name;
      EXPECT_EQ(s.Capsules[c.want_slot].Kind, 1) << c.name;
      EXPECT_EQ(s.Capsules[c.want_slot].X, 48) << c.name;
    }
  }
}

}  // namespace
}  // namespace kardo_test
