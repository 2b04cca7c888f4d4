// Whole games from GameStart, played by a script of keys and pointer moves at given
// keyboard polls, checked through the game state that each frame of play leaves.
//
// Polls 1 to 4 are the four frames of the first pause screen; with space among them,
// frame k of play makes poll 4 + k.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "game/game.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/vbe.h"
#include "svga/svga.h"
#include "tests/game/game_harness.h"

namespace kardo_test {
namespace {

std::string ZeroLevel() {
  std::string text;
  for (int r = 0; r < 15; ++r) {
    for (int c = 0; c < 13; ++c) text += c == 0 ? "0" : ", 0";
    text += "\n";
  }
  return text;
}

class Play : public ::testing::Test {
 protected:
  void TearDown() override { platform::SetHost(nullptr); }
  GameFolder folder_;
  ScriptHost host_;
};

struct StartCase {
  int pointer;
  int16_t want_x;  // after the first step
};

TEST_F(Play, BallStartsOnThePaddleAndMovesUpRight) {
  // A pointer left of the medium paddle's limit is pushed to 20 by the first pause
  // frame, and the ball waits at the pushed position.
  const StartCase cases[] = {{150, 151}, {5, 21}};
  for (const StartCase& c : cases) {
    ScriptHost host;
    host.Key(1, " ");
    host.EndAt(10);
    const GameRun run = PlayGame(host, c.pointer);
    ASSERT_TRUE(run.ended);
    EXPECT_TRUE(host.ended_by_host);
    ASSERT_EQ(run.frames.size(), 5u);
    for (size_t k = 0; k < run.frames.size(); ++k) {
      const game::GameState& s = run.frames[k].state;
      EXPECT_EQ(run.frames[k].tick, 5 + k);
      EXPECT_EQ(s.Page, static_cast<int16_t>(k % 4 + 1));
      EXPECT_EQ(s.BallX, c.want_x + static_cast<int>(k)) << "pointer " << c.pointer;
      EXPECT_EQ(s.BallY, 178 - static_cast<int>(k));
      EXPECT_EQ(s.BallDir, 3);
      EXPECT_EQ(s.BallsLeft, 200);
      EXPECT_EQ(s.PaddleSize, 2);
      EXPECT_EQ(s.Speed, 40000);
    }
  }
}

TEST_F(Play, FieldComesFromTheLevelFile) {
  host_.Key(1, " ");
  host_.EndAt(6);
  const GameRun run = PlayGame(host_, 150);
  ASSERT_EQ(run.frames.size(), 1u);
  const game::GameState& s = run.frames[0].state;
  EXPECT_EQ(s.Grid[1][1], 1);
  EXPECT_EQ(s.Grid[2][2], 102);
  EXPECT_EQ(s.Grid[6][3], 101);
  EXPECT_EQ(s.Grid[7][12], 4);
  EXPECT_EQ(s.Grid[0][0], 0);
}

struct QuitCase {
  const char* name;
  std::vector<std::pair<uint32_t, std::string>> keys;
  size_t want_frames;
  int32_t want_speed;
};

TEST_F(Play, KeysThatEndTheGame) {
  const QuitCase cases[] = {
      {"q on the pause screen", {{2, "q"}}, 0, 40000},
      {"q during play", {{1, " "}, {7, "q"}}, 2, 40000},
      {"s then q on the pause screen", {{1, "s"}, {2, "q"}}, 0, 40000},
      {"s then q during play", {{1, " "}, {6, "s"}, {7, "q"}}, 2, 40000},
      {"s then 6, then q", {{1, "s"}, {2, "6"}, {3, " "}, {6, "q"}}, 1, 50000},
  };
  for (const QuitCase& c : cases) {
    ScriptHost host;
    for (const auto& [poll, key] : c.keys) host.Key(poll, key);
    host.EndAt(100);
    const GameRun run = PlayGame(host, 150);
    EXPECT_TRUE(run.ended) << c.name;
    EXPECT_EQ(run.exit_code, 0) << c.name;
    EXPECT_FALSE(host.ended_by_host) << c.name;
    EXPECT_EQ(run.frames.size(), c.want_frames) << c.name;
    EXPECT_EQ(game::State().Speed, c.want_speed) << c.name;
    EXPECT_TRUE(platform::Display().text_mode) << c.name;
    EXPECT_TRUE(host.lines.empty()) << c.name;
  }
}

TEST_F(Play, HaltThenSixRaisesTheSpeedDuringPlay) {
  host_.Key(1, " ");
  host_.Key(6, "s");
  host_.Key(7, "6");
  host_.EndAt(10);
  const GameRun run = PlayGame(host_, 150);
  ASSERT_EQ(run.frames.size(), 5u);
  EXPECT_EQ(run.frames[1].state.Speed, 40000);  // poll 6: the halt
  EXPECT_EQ(run.frames[2].state.Speed, 50000);  // poll 7: the key that ended it
}

TEST_F(Play, SpaceInTheFirstPauseFrameLetsTheOtherThreeRun) {
  host_.Key(1, " ");
  host_.Key(2, "6");
  host_.Key(3, "4");
  host_.Key(4, "6");
  host_.EndAt(6);
  const GameRun run = PlayGame(host_, 150);
  ASSERT_EQ(run.frames.size(), 1u);
  EXPECT_EQ(run.frames[0].tick, 5u);
  EXPECT_EQ(run.frames[0].state.Speed, 50000);
  EXPECT_EQ(run.frames[0].state.ContinueFlag, 0);
}

TEST_F(Play, UpperCaseQAndSAndSpaceDoNothing) {
  for (const char* key : {"Q", "S"}) host_.Key(1, key);
  host_.Key(3, " ");
  // A key without a character (an arrow) as well.
  for (const std::string& key : {std::string("Q"), std::string("S"), std::string(" "),
                                 std::string("\0K", 2)}) {
    host_.Key(5, key);
  }
  host_.EndAt(12);
  const GameRun run = PlayGame(host_, 150);
  EXPECT_TRUE(host_.ended_by_host);
  ASSERT_EQ(run.frames.size(), 7u);
  for (const Frame& f : run.frames) EXPECT_EQ(f.state.Speed, 40000);
}

TEST_F(Play, OneKeyIsTakenPerFrame) {
  host_.Key(1, " ");
  for (int i = 0; i < 3; ++i) host_.Key(5, "6");
  host_.Key(5, "4");
  host_.EndAt(11);
  const GameRun run = PlayGame(host_, 150);
  ASSERT_EQ(run.frames.size(), 6u);
  const int32_t want[] = {50000, 60000, 70000, 60000, 60000, 60000};
  for (size_t k = 0; k < 6; ++k) EXPECT_EQ(run.frames[k].state.Speed, want[k]) << "frame " << k;
}

TEST_F(Play, LostBallCostsOneAndPausesWithTheLowerCount) {
  folder_.Write("lv1.txt", ZeroLevel());
  host_.SpaceWhenIdle();
  bool checked = false;
  // The paddle stands at the right (pointer pushed to 292); the ball, leaving from there,
  // comes down elsewhere.
  const GameRun run = PlayGame(host_, 300, [&](size_t) {
    const game::GameState& s = game::State();
    if (s.BallsLeft == 200) return;
    // The pause screen drew on pages 1 to 4; one of them that play has not drawn over
    // since still shows its status bar. Compare its count with the text "199".
    const int16_t page = s.Page == 2 ? 3 : 2;
    core::SetActivePage(6);
    core::ClearScreen(0);
    svga::PrintAt(58, 192, "199", 3, -1);
    for (int y = 190; y < 200; ++y) {
      for (int x = 40; x < 120; ++x) {
        core::SetActivePage(6);
        const bool want = Pixel(x, y) == 3;
        core::SetActivePage(page);
        ASSERT_EQ(Pixel(x, y) == 3, want) << x << "," << y;
      }
    }
    checked = true;
    platform::EndProgram();
  });
  ASSERT_TRUE(checked);
  ASSERT_GE(run.frames.size(), 2u);
  const Frame& before = run.frames[run.frames.size() - 2];
  const Frame& lost = run.frames.back();
  EXPECT_EQ(before.state.BallsLeft, 200);
  EXPECT_GE(before.state.BallY, 183);
  EXPECT_EQ(lost.state.BallsLeft, 199);
  // One poll for the frame's key, four for the pause screen.
  EXPECT_EQ(lost.tick - before.tick, 5u);
  EXPECT_EQ(lost.state.BallX, 292);
  EXPECT_EQ(lost.state.BallY, 179);
  EXPECT_TRUE(lost.state.BallDir == 3 || lost.state.BallDir == 4);
  EXPECT_EQ(lost.state.PaddleSize, 2);
  EXPECT_EQ(lost.capsules, 0);
  for (const Frame& f : run.frames)
    for (int r = 0; r < 21; ++r)
      for (int c = 0; c < 21; ++c) ASSERT_EQ(f.state.Grid[r][c], 0);
}

TEST_F(Play, LosingTheLastBallEndsTheGameAfterItsPause) {
  folder_.Write("lv1.txt", ZeroLevel());
  host_.SpaceWhenIdle();
  const GameRun run = PlayGame(host_, 300, [](size_t frame) {
    if (frame == 1) game::State().BallsLeft = 1;
  });
  EXPECT_TRUE(run.ended);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_FALSE(host_.ended_by_host);
  ASSERT_GE(run.frames.size(), 2u);
  const Frame& last = run.frames.back();
  EXPECT_EQ(last.state.BallsLeft, 0);
  EXPECT_EQ(last.tick - run.frames[run.frames.size() - 2].tick, 5u);
  // The next frame ends the program at its check, after taking its key.
  EXPECT_EQ(platform::PollCount(), last.tick + 1);
  EXPECT_TRUE(platform::Display().text_mode);
}

TEST_F(Play, ClearedFieldDoesNotEndTheGame) {
  folder_.Write("lv1.txt", ZeroLevel());
  host_.SpaceWhenIdle();
  host_.EndAt(3000);
  const GameRun run = PlayGame(host_, 160);
  EXPECT_TRUE(host_.ended_by_host);
  EXPECT_GT(run.frames.size(), 1000u);
}

}  // namespace
}  // namespace kardo_test
