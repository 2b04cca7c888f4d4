// A short whole game checked frame by frame against a small model of the ball's rules
// written here, apart from the game: the model knows the obstacles from the artwork files
// and the field, not from a page, and moves its own ball by the probe rules. Nothing here is
// recorded from the program.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/game.h"
#include "tests/game/game_harness.h"

namespace kardo_test {
namespace {

// The game as far as a ball without capsules needs it: a fixed pointer, so the medium
// paddle stands still, and a field whose bricks only step down.
class BallModel {
 public:
  BallModel(const int16_t (&cells)[15][13], int pointer) : pointer_(pointer) {
    for (int r = 0; r < 15; ++r)
      for (int c = 0; c < 13; ++c) grid_[r][c] = cells[r][c];
    x_ = pointer;
  }

  // One frame of play: the step of the ball's direction. Polls are counted as the game
  // makes them: one per frame, and a pause screen of four frames after a lost ball (space
  // is pressed at its first frame).
  void Frame() {
    ++tick_;
    const int sx = dir_ == 1 || dir_ == 3 ? 1 : -1;
    const int sy = dir_ == 1 || dir_ == 2 ? 1 : -1;
    const int start_dir = dir_;
    bool moved = false;
    if (!Solid(x_ + 2 * sx, y_ + 2 * sy)) {
      x_ += sx;
      y_ += sy;
      moved = true;
    }
    if (!moved || start_dir == 2) {
      const bool side = Solid(x_ + 2 * sx, y_);
      const bool vertical = Solid(x_, y_ + 2 * sy);
      const bool diagonal = Solid(x_ + 2 * sx, y_ + 2 * sy);
      // Up-right looks at the vertical point first, the other directions at the side.
      const char first = start_dir == 3 ? (vertical ? 'V' : side ? 'H' : diagonal ? 'D' : 0)
                                        : (side ? 'H' : vertical ? 'V' : diagonal ? 'D' : 0);
      if (first == 'H') {
        x_ += 5 * sx;
        Hit();
        x_ -= 5 * sx;
        x_ -= sx;  // the new horizontal sign
        y_ += sy;
        dir_ = Direction(-sx, sy);
      } else if (first == 'V') {
        y_ += 5 * sy;
        Hit();
        y_ -= 5 * sy;
        x_ += sx;
        y_ -= sy;
        dir_ = Direction(sx, -sy);
      } else if (first == 'D') {
        x_ += 5 * sx;
        y_ += 5 * sy;
        Hit();
        x_ -= 5 * sx;
        y_ -= 5 * sy;
        dir_ = Direction(-sx, -sy);
      }
    }
    Walls(start_dir);
  }

  int x() const { return x_; }
  int y() const { return y_; }
  int dir() const { return dir_; }
  int balls() const { return balls_; }
  uint32_t tick() const { return static_cast<uint32_t>(tick_); }
  int16_t cell(int r, int c) const { return grid_[r][c]; }
  int hits() const { return hits_; }
  int lost() const { return 200 - balls_; }

 private:
  static int Direction(int sx, int sy) { return sy > 0 ? (sx > 0 ? 1 : 2) : (sx > 0 ? 3 : 4); }

  // What the page shows under the ball's probes: the screen's outside, the side bar, the
  // status bar, the paddle and the bricks, as the artwork draws them.
  bool Solid(int px, int py) const {
    if (px < 0 || px > 319 || py < 0 || py > 199) return true;
    if (px >= 312 && side_[py][px - 312] != 0) return true;
    if (py >= 190) return status_[py - 190][px] != 0;
    const int left = pointer_ - 20;
    if (py >= 180 && py <= 184 && px >= left && px < left + 40 &&
        paddles_[5 + py - 180][px - left] != 0)
      return true;
    if (py < 150 && px < 312) {
      const int16_t code = grid_[py / 10][px / 24];
      static const int tile_x[] = {0, 0, 0, 24, 24}, tile_y[] = {0, 0, 10, 0, 10};
      if (code >= 1 && code <= 4)
        return block_[tile_y[code] + py % 10][tile_x[code] + px % 24] != 0;
    }
    return false;
  }

  // The brick under the shifted point steps down; the point is kept on the screen.
  void Hit() {
    if (x_ < 1) x_ = 1;
    if (y_ < 1) y_ = 1;
    const int c = x_ / 24, r = y_ / 10;
    if (c >= 13 || r >= 15) return;
    int16_t& code = grid_[r][c];
    if (code >= 1 && code <= 4) {
      code = code == 4 ? 0 : static_cast<int16_t>(code + 1);
      ++hits_;
    }
  }

  void Walls(int start_dir) {
    switch (start_dir) {
      case 1:
        if (y_ > 185) Lose(4);
        if (x_ > 319) dir_ = 2;
        break;
      case 2:
        if (y_ > 185) Lose(3);
        if (x_ < 2) dir_ = 1;
        break;
      case 3:
        if (y_ < 1) dir_ = 1, y_ = 1;
        if (x_ > 319) dir_ = 4, x_ = 319;
        break;
      case 4:
        if (y_ < 1) dir_ = 2, y_ = 1;
        if (x_ < 1) dir_ = 3, x_ = 1;
        break;
    }
  }

  void Lose(int new_dir) {
    --balls_;
    tick_ += 4;
    x_ = pointer_;
    y_ = 179;
    dir_ = new_dir;
  }

  const std::vector<std::vector<uint8_t>> side_ = AssetRows("titbalk.bmp");
  const std::vector<std::vector<uint8_t>> status_ = AssetRows("scorebar.bmp");
  const std::vector<std::vector<uint8_t>> paddles_ = AssetRows("underbar.bmp");
  const std::vector<std::vector<uint8_t>> block_ = BlockSheet();
  int16_t grid_[15][13] = {};
  int pointer_;
  int x_ = 0, y_ = 179, dir_ = 3;
  int balls_ = 200;
  int tick_ = 4;  // the first pause screen's four polls
  int hits_ = 0;
};

std::string LevelText(const int16_t (&cells)[15][13]) {
  std::string text;
  for (int r = 0; r < 15; ++r) {
    for (int c = 0; c < 13; ++c) text += (c == 0 ? "" : ",") + std::to_string(cells[r][c]);
    text += "\n";
  }
  return text;
}

TEST(Model, AShortGameFollowsTheBallRulesFrameByFrame) {
  // Six bricks across the ball's first flights, a pointer that stays put, and space
  // whenever the game asks, so a lost ball starts again at once. In 1300 frames the ball
  // meets the top, both sides, the paddle and eleven brick hits, and is lost once (at
  // frame 1284) by the model's count.
  int16_t cells[15][13] = {};
  cells[2][12] = 4;
  cells[6][9] = 1;
  cells[4][5] = 2;
  cells[8][3] = 3;
  cells[10][0] = 4;
  cells[0][6] = 1;
  const int pointer = 100;
  const size_t frames = 1300;
  GameFolder folder;
  folder.Write("lv1.txt", LevelText(cells));
  ScriptHost host;
  host.SpaceWhenIdle();
  host.EndAt(static_cast<uint32_t>(frames) + 4 + 1);
  const GameRun run = PlayGame(host, pointer);
  ASSERT_TRUE(run.ended);

  BallModel model(cells, pointer);
  size_t compared = 0;
  for (const Frame& frame : run.frames) {
    model.Frame();
    const game::GameState& s = frame.state;
    ASSERT_EQ(s.BallX, model.x()) << "frame " << compared + 1 << " at tick " << frame.tick;
    ASSERT_EQ(s.BallY, model.y()) << "frame " << compared + 1;
    ASSERT_EQ(s.BallDir, model.dir()) << "frame " << compared + 1;
    ASSERT_EQ(s.BallsLeft, model.balls()) << "frame " << compared + 1;
    ASSERT_EQ(frame.tick, model.tick()) << "frame " << compared + 1;
    for (int r = 0; r < 15; ++r)
      for (int c = 0; c < 13; ++c)
        ASSERT_EQ(s.Grid[r][c], model.cell(r, c)) << "frame " << compared + 1 << ", cell " << c
                                                  << "," << r;
    ++compared;
  }
  // The game is long enough to matter: bricks hit, and a ball lost and played again.
  EXPECT_GE(compared, frames - 8);
  EXPECT_GE(model.hits(), 4);
  EXPECT_GE(model.lost(), 1);
}

}  // namespace
}  // namespace kardo_test
