// The level file: what loads into the field, and the fatal reports of a missing, short or
// out-of-range file. Also how the field is drawn from the codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "game/game.h"
#include "imaging/imaging.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/vbe.h"
#include "platform/video_memory.h"
#include "svga/svga.h"
#include "tests/game/game_harness.h"

namespace kardo_test {
namespace {

// 195 numbers: n-th is n % 7 (a pattern that tells rows and columns apart), laid out as
// `per_line` numbers a line with `separator` between them.
std::string Numbers(int count, int per_line, const std::string& separator,
                    const std::string& line_break = "\n") {
  std::string text;
  for (int n = 0; n < count; ++n) {
    text += std::to_string(n % 7);
    text += (n + 1) % per_line == 0 ? line_break : separator;
  }
  return text;
}

class Level : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetHost(&host_);
    platform::ResetMachine(platform::SvgaProfile());
    svga::ResetGraphics();
    imaging::ResetReaders();
    game::ResetGame();
  }
  void TearDown() override { platform::SetHost(nullptr); }

  static void ExpectPattern(const char* name) {
    const game::GameState& s = game::State();
    for (int n = 0; n < 195; ++n) ASSERT_EQ(s.Grid[n / 13][n % 13], n % 7) << name << " n " << n;
    // Cells outside the 13 x 15 field stay 0 for the brick-hit look-up.
    for (int r = 0; r < 21; ++r)
      for (int c = 0; c < 21; ++c)
        if (r >= 15 || c >= 13) {
          ASSERT_EQ(s.Grid[r][c], 0) << name;
        }
  }

  GameFolder folder_;
  ScriptHost host_;
};

struct LayoutCase {
  const char* name;
  std::string text;
};

TEST_F(Level, NumbersFillTheFieldRowByRowWhateverTheLayout) {
  const LayoutCase cases[] = {
      {"13 a line", Numbers(195, 13, ", ")},
      {"one line with commas", Numbers(195, 1000, ",") + "\n"},
      {"blanks only", Numbers(195, 13, " ")},
      {"DOS line breaks", Numbers(195, 13, ",", "\r\n")},
      {"one a line", Numbers(195, 1, ",")},
      {"more than 195 numbers", Numbers(195, 13, ", ") + "9, 9, 9\n40000\n"},
      {"no line break at the end", Numbers(195, 1000, ", ")},
  };
  for (const LayoutCase& c : cases) {
    platform::ResetMachine(platform::SvgaProfile());
    svga::ResetGraphics();
    imaging::ResetReaders();
    game::ResetGame();
    folder_.Write("lv1.txt", c.text);
    game::LoadLevel();
    ExpectPattern(c.name);
  }
}

TEST_F(Level, ItemsThatAreNotWholeNumbersAreReadByTheirLeadingNumber) {
  // Rounded to the nearest integer, halves to even; no number at all reads as 0.
  std::string text = "2.5, 3.5, abc, 7x, 1e2, -1, +4, 0.49, 101.0, -32768";
  for (int n = 10; n < 195; ++n) text += ", 0";
  folder_.Write("lv1.txt", text);
  game::LoadLevel();
  const int16_t want[] = {2, 4, 0, 7, 100, -1, 4, 0, 101, -32768};
  for (int n = 0; n < 10; ++n) EXPECT_EQ(game::State().Grid[0][n], want[n]) << "item " << n;
}

TEST_F(Level, ZeroLevelGivesAnEmptyField) {
  std::string text = "0";
  for (int n = 1; n < 195; ++n) text += ",0";
  game::State().Grid[3][3] = 7;
  folder_.Write("lv1.txt", text);
  game::LoadLevel();
  for (int r = 0; r < 21; ++r)
    for (int c = 0; c < 21; ++c) ASSERT_EQ(game::State().Grid[r][c], 0);
}

struct FatalCase {
  const char* name;
  bool present;
  std::string text;
  std::string want_line;
};

TEST_F(Level, BadLevelFilesEndTheProgramWithTheRunTimeReport) {
  std::string out_of_range = Numbers(195, 13, ", ");
  out_of_range.replace(out_of_range.find("3"), 1, "40000");
  const FatalCase cases[] = {
      {"missing", false, "", "File not found in module KARDO at address 0001:00A4"},
      {"short", true, Numbers(194, 13, ", "),
       "Input past end of file in module KARDO at address 0001:00D9"},
      {"empty", true, "", "Input past end of file in module KARDO at address 0001:00D9"},
      {"40000", true, out_of_range, "Overflow in module KARDO at address 0001:00D9"},
      {"-32769", true, "-32769, " + Numbers(194, 13, ", "),
       "Overflow in module KARDO at address 0001:00D9"},
  };
  for (const FatalCase& c : cases) {
    if (c.present) {
      folder_.Write("lv1.txt", c.text);
    } else {
      folder_.Remove("lv1.txt");
    }
    ScriptHost host;
    host.Key(1, "x");
    const GameRun run = PlayGame(host, 150);
    EXPECT_TRUE(run.ended) << c.name;
    // A failure: exit code 1, the report's first line and the level file as what went wrong.
    EXPECT_EQ(run.exit_code, 1) << c.name;
    EXPECT_EQ(run.message, c.want_line) << c.name;
    EXPECT_EQ(run.file, "lv1.txt") << c.name;
    EXPECT_TRUE(run.frames.empty()) << c.name;
    ASSERT_EQ(host.lines.size(), 2u) << c.name;
    EXPECT_EQ(host.lines[0], c.want_line) << c.name;
    EXPECT_EQ(host.lines[1], "Hit any key to return to system") << c.name;
    // The key was waited for and taken; nothing else polled the keyboard.
    EXPECT_EQ(platform::PollCount(), 1u) << c.name;
    // The report stands on the graphics screen, which is still set.
    EXPECT_FALSE(platform::Display().text_mode) << c.name;
    const uint8_t* shown = platform::VideoMemory() + platform::Display().start_offset;
    int lit = 0;
    for (int i = 0; i < 320 * 16; ++i) lit += shown[i] != 0;
    EXPECT_GT(lit, 0) << c.name;
  }
}

TEST_F(Level, WithoutAKeyTheReportStillEndsTheProgram) {
  folder_.Remove("lv1.txt");
  ScriptHost host;
  const GameRun run = PlayGame(host, 150);
  EXPECT_TRUE(run.ended);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.file, "lv1.txt");
  ASSERT_FALSE(host.lines.empty());
  EXPECT_EQ(host.lines[0], "File not found in module KARDO at address 0001:00A4");
}

class Field : public ::testing::Test {
 protected:
  void SetUp() override { PrepareGamePage(host_, 160); }
  void TearDown() override { platform::SetHost(nullptr); }
  GameFolder folder_;
  ScriptHost host_;
};

struct TileCase {
  int16_t code;
  int tile_x, tile_y;  // in block.bmp; -1: the cell stays black
};

TEST_F(Field, EachCodeShowsItsTileOrAnEmptyCell) {
  const TileCase cases[] = {
      {1, 0, 0},    {2, 0, 10},   {3, 24, 0},   {4, 24, 10}, {101, 48, 0}, {102, 48, 10},
      {0, -1, -1},  {5, -1, -1},  {100, -1, -1}, {103, -1, -1}, {-1, -1, -1},
  };
  const auto sheet = BlockSheet();
  for (const TileCase& c : cases) {
    game::GameState& s = game::State();
    // The cell under test and bright neighbours on every side.
    for (int r = 5; r <= 7; ++r)
      for (int col = 4; col <= 6; ++col) s.Grid[r][col] = 1;
    s.Grid[6][5] = c.code;  // x 120..143, y 60..69
    core::ClearScreen(15);
    game::DrawField();
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 24; ++x) {
        const int32_t want = c.tile_x < 0 ? 0 : sheet[c.tile_y + y][c.tile_x + x];
        ASSERT_EQ(Pixel(120 + x, 60 + y), want) << "code " << c.code << " at " << x << "," << y;
      }
    }
  }
}

TEST_F(Field, CodesFiveAndHundredNeverChangeWhenHit) {
  for (int16_t code : {5, 100}) {
    game::GameState& s = game::State();
    s.Grid[3][3] = code;
    for (int hit = 0; hit < 5; ++hit) {
      s.BallX = 80;
      s.BallY = 35;
      game::HitBrick();
    }
    EXPECT_EQ(s.Grid[3][3], code);
  }
}

}  // namespace
}  // namespace kardo_test
