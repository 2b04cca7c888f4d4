// Falling capsules on a prepared page: caught by the paddle, stopped by bricks, missed,
// and emptied by the pause screen.
#include <gtest/gtest.h>

#include <vector>

#include "core/core.h"
#include "game/game.h"
#include "mouse/mouse.h"
#include "tests/game/game_harness.h"

namespace kardo_test {
namespace {

class Capsules : public ::testing::Test {
 protected:
  void SetUp() override { PrepareGamePage(host_, 160); }
  void TearDown() override { platform::SetHost(nullptr); }

  static game::Capsule& Drop(int16_t x, float y, int16_t kind) {
    game::Capsule& cap = game::State().Capsules[1];
    cap.X = x;
    cap.Y = y;
    cap.Kind = kind;
    cap.Active = 1;
    return cap;
  }
  // The part of a frame of play that capsules see: field, paddle and bars, capsules.
  static void Frame() {
    core::ClearScreen(0);
    game::DrawField();
    game::DrawPaddleAndStatus();
    game::UpdateCapsules();
  }
  // Frames until slot 1 is free; 0 if it is still falling after `limit` frames.
  static int FramesUntilGone(int limit) {
    for (int frame = 1; frame <= limit; ++frame) {
      Frame();
      if (game::State().Capsules[1].Active == 0) return frame;
    }
    return 0;
  }

  GameFolder folder_;
  ScriptHost host_;
};

struct CatchCase {
  int16_t kind, size_before, size_after;
  int16_t column;  // the one paddle column under the capsule
};

TEST_F(Capsules, CaughtWhenOneOfItsColumnsMeetsThePaddle) {
  const CatchCase cases[] = {
      {1, 2, 3, 71}, {1, 3, 3, 48}, {1, 1, 2, 60},
      {2, 2, 1, 48}, {2, 1, 1, 71}, {2, 3, 2, 60},
  };
  for (const CatchCase& c : cases) {
    core::ClearScreen(0);
    core::FillBox(c.column, 180, c.column, 184, 9);
    game::State().PaddleSize = c.size_before;
    // The bottom edge moves from 179.4 to 179.8, onto row 180.
    const game::Capsule& cap = Drop(48, 170.4f, c.kind);
    game::UpdateCapsules();
    EXPECT_EQ(cap.Active, 0) << "kind " << c.kind << " column " << c.column;
    EXPECT_EQ(game::State().PaddleSize, c.size_after) << "kind " << c.kind;
  }
}

TEST_F(Capsules, StoppedWithoutEffectByABrickBelow) {
  game::State().Grid[3][2] = 1;  // x 48..71, y 30..39
  Drop(48, 10.0f, 1);
  // The bottom edge reaches row 30 once Y passes 20.5: the 27th frame.
  EXPECT_EQ(FramesUntilGone(200), 27);
  EXPECT_EQ(game::State().PaddleSize, 2);
}

TEST_F(Capsules, CaughtFromRow14AtThe77thFrame) {
  mouse::MouseSetPosition(108, 100);  // medium paddle over x 88..127
  Drop(96, 140.0f, 2);
  // The probes read row nearest(Y + 9). After 76 frames Y is 170.4 and the row is 179,
  // still black; the 77th frame moves Y to 170.8 and the row to 180, the paddle's top.
  EXPECT_EQ(FramesUntilGone(200), 77);
  EXPECT_EQ(game::State().PaddleSize, 1);
}

TEST_F(Capsules, MissingThePaddleFallsPast180WithoutReachingTheStatusStrip) {
  mouse::MouseSetPosition(250, 100);  // paddle over x 230..269
  Frame();
  std::vector<int32_t> strip;
  for (int y = 185; y < 200; ++y)
    for (int x = 48; x < 72; ++x) strip.push_back(Pixel(x, y));
  Drop(48, 140.0f, 1);
  int frames = 0;
  while (game::State().Capsules[1].Active == 1 && frames < 200) {
    Frame();
    ++frames;
    size_t k = 0;
    for (int y = 185; y < 200; ++y) {
      for (int x = 48; x < 72; ++x) {
        if (y >= 190) {
          ASSERT_EQ(Pixel(x, y), strip[k]) << "frame " << frames;
        }
        ++k;
      }
    }
  }
  EXPECT_GE(frames, 100);
  EXPECT_LE(frames, 101);
  EXPECT_GT(game::State().Capsules[1].Y, 180.0f);
  EXPECT_EQ(game::State().PaddleSize, 2);
}

TEST_F(Capsules, CapsulesAreSolidForTheBall) {
  Drop(96, 60.0f, 1);
  Frame();  // drawn at y 60..69 (after falling to 60.4)
  game::GameState& s = game::State();
  s.BallX = 100;
  s.BallY = 71;  // the diagonal and vertical points lie on the capsule's bottom row
  s.BallDir = 3;
  game::StepUpRight();
  EXPECT_EQ(s.BallDir, 1);
  EXPECT_EQ(s.Capsules[1].Active, 1);
}

TEST_F(Capsules, PauseScreenRemovesEveryCapsuleAndSetsTheMediumPaddle) {
  game::GameState& s = game::State();
  for (int i = 1; i <= 10; ++i) {
    s.Capsules[i].Active = 1;
    s.Capsules[i].Kind = 1;
    s.Capsules[i].X = 24;
    s.Capsules[i].Y = 100.0f;
  }
  s.PaddleSize = 3;
  host_.Key(1, " ");
  game::PauseScreen();
  EXPECT_EQ(s.ContinueFlag, 1);
  EXPECT_EQ(s.PaddleSize, 2);
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(s.Capsules[i].Active, 0) << "slot " << i;
}

}  // namespace
}  // namespace kardo_test
