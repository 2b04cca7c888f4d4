// The editor driven by scripted input in this process: painting, erasing, selecting,
// undo and redo, clearing, saving, quitting and test-playing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/core.h"
#include "editor/editor.h"
#include "game/game.h"
#include "tests/editor/editor_harness.h"

namespace editor_test {
namespace {

// The script line that puts the pointer on the middle of a cell (row, column from 0).
std::string OnCell(int tick, int row, int column, int buttons) {
  return std::to_string(tick) + " mouse " + std::to_string(24 * column + 12) + " " +
         std::to_string(10 * row + 5) + " " + std::to_string(buttons) + "\n";
}
std::string Key(int tick, const std::string& key) {
  return std::to_string(tick) + " key " + key + "\n";
}
// Parks the pointer below the field, off every cell and the strip.
std::string Park(int tick) { return std::to_string(tick) + " mouse 300 170 0\n"; }

std::vector<int16_t> Field() {
  std::vector<int16_t> cells;
  for (int16_t r = 0; r < 15; ++r)
    for (int16_t c = 0; c < 13; ++c) cells.push_back(editor::Cell(r, c));
  return cells;
}

class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = folder_.Write("level.txt", LevelLines(std::vector<int16_t>(195, 0)));
  }
  Folder folder_;
  std::string path_;
};

// A stroke: code 3 pressed on row 2, column 0, dragged in one jump to column 6, then down
// to row 5, and released.
const std::string kStroke = Key(1, "3") + OnCell(2, 2, 0, 1) + OnCell(3, 2, 6, 1) +
                            OnCell(4, 5, 6, 1) + OnCell(5, 5, 6, 0) + Park(6);

std::vector<int16_t> StrokeField() {
  std::vector<int16_t> cells(195, 0);
  for (int c = 0; c <= 6; ++c) cells[2 * 13 + c] = 3;
  for (int r = 2; r <= 5; ++r) cells[r * 13 + 6] = 3;
  return cells;
}

TEST_F(Session, AStrokePaintsEveryCellOnItsWayAndUndoesAndRedoesAsOneStep) {
  struct Case {
    const char* name;
    std::string keys;
    bool painted;
    size_t undo, redo;
  };
  const Case cases[] = {
      {"painted", "", true, 1, 0},
      {"undone", Key(10, "u"), false, 0, 1},
      {"redone", Key(10, "u") + Key(12, "y"), true, 1, 0},
      {"undone twice", Key(10, "u") + Key(12, "u"), false, 0, 1},
  };
  for (const Case& c : cases) {
    RunEditor(path_, kStroke + c.keys, 30);
    EXPECT_EQ(Field(), c.painted ? StrokeField() : std::vector<int16_t>(195, 0)) << c.name;
    EXPECT_EQ(editor::UndoSteps(), c.undo) << c.name;
    EXPECT_EQ(editor::RedoSteps(), c.redo) << c.name;
    EXPECT_EQ(editor::Modified(), c.painted) << c.name;
  }
}

TEST_F(Session, KeysAndTheStripSelectAndTheRightButtonErases) {
  struct Case {
    const char* name;
    std::string script;
    int16_t pen;
    int16_t cell;  // row 0, column 0 at the end
  };
  const Case cases[] = {
      {"1 is the start", OnCell(1, 0, 0, 1) + Park(2), 1, 1},
      {"r places 101", Key(1, "r") + OnCell(2, 0, 0, 1) + Park(3), 101, 101},
      {"g places 102", Key(1, "g") + OnCell(2, 0, 0, 1) + Park(3), 102, 102},
      {"4", Key(1, "4") + OnCell(2, 0, 0, 1) + Park(3), 4, 4},
      {"0 is the eraser",
       Key(1, "2") + OnCell(2, 0, 0, 1) + Park(3) + Key(4, "0") + OnCell(5, 0, 0, 1) + Park(6), 0,
       0},
      {"the right button erases",
       Key(1, "2") + OnCell(2, 0, 0, 1) + Park(3) + OnCell(4, 0, 0, 2) + Park(5), 2, 0},
      {"a click on the strip's g",
       "1 mouse 186 195 1\n2 mouse 186 195 0\n" + OnCell(3, 0, 0, 1) + Park(4), 102, 102},
      {"a click on the strip's eraser", "1 mouse 220 195 1\n2 mouse 220 195 0\n", 0, 0},
      {"other keys select nothing", Key(1, "5") + Key(2, "R") + Key(3, "G"), 1, 0},
  };
  for (const Case& c : cases) {
    RunEditor(path_, c.script, 20);
    EXPECT_EQ(editor::Pen(), c.pen) << c.name;
    EXPECT_EQ(editor::Cell(0, 0), c.cell) << c.name;
  }
}

TEST_F(Session, ClearingAsksFirstAndIsOneStepOfUndo) {
  RunEditor(path_, kStroke + Key(10, "c") + Key(12, "x"), 30);
  EXPECT_EQ(Field(), StrokeField());
  EXPECT_EQ(editor::Message(), "the field stays as it was");
  RunEditor(path_, kStroke + Key(10, "c") + Key(12, "y"), 30);
  EXPECT_EQ(Field(), std::vector<int16_t>(195, 0));
  EXPECT_EQ(editor::UndoSteps(), 2u);
  RunEditor(path_, kStroke + Key(10, "c") + Key(12, "y") + Key(14, "u"), 30);
  EXPECT_EQ(Field(), StrokeField());
  // The mouse paints nothing while the question waits.
  RunEditor(path_, Key(1, "c") + OnCell(2, 0, 0, 1) + Park(3) + Key(4, "x"), 30);
  EXPECT_EQ(editor::Cell(0, 0), 0);
}

TEST_F(Session, UndoGoesBackMoreThanAHundredStepsAndRedoForwardAgain) {
  // 150 clicks, each a step of its own: cell n gets code 1 + n % 4.
  std::string script;
  std::vector<int16_t> painted(195, 0);
  for (int n = 0; n < 150; ++n) {
    const int tick = 1 + 4 * n;
    script += Key(tick, std::to_string(1 + n % 4)) + OnCell(tick + 1, n / 13, n % 13, 1) +
              OnCell(tick + 2, n / 13, n % 13, 0);
    painted[n] = static_cast<int16_t>(1 + n % 4);
  }
  script += Park(600);
  std::string undo_all, redo_all;
  for (int n = 0; n < 150; ++n) {
    undo_all += Key(610 + n, "u");
    redo_all += Key(770 + n, "y");
  }
  RunEditor(path_, script, 700);
  EXPECT_EQ(Field(), painted);
  EXPECT_EQ(editor::UndoSteps(), 150u);
  RunEditor(path_, script + undo_all, 800);
  EXPECT_EQ(Field(), std::vector<int16_t>(195, 0));
  EXPECT_EQ(editor::RedoSteps(), 150u);
  EXPECT_FALSE(editor::Modified());
  RunEditor(path_, script + undo_all + redo_all, 1000);
  EXPECT_EQ(Field(), painted);
  // A new edit after an undo drops the steps that were undone.
  RunEditor(path_, script + Key(610, "u") + OnCell(612, 14, 12, 1) + Park(613), 700);
  EXPECT_EQ(editor::RedoSteps(), 0u);
  EXPECT_EQ(editor::UndoSteps(), 150u);
}

TEST_F(Session, SavingWritesTheFieldAndUndoAfterASaveIsAChangeAgain) {
  const std::string before = folder_.Read("level.txt");
  RunEditor(path_, kStroke + Key(10, "s"), 30);
  EXPECT_FALSE(editor::Modified());
  EXPECT_EQ(editor::Message(), "saved level.txt");
  EXPECT_EQ(folder_.Read("level.txt"), LevelLines(StrokeField()));
  folder_.Write("level.txt", before);
  RunEditor(path_, kStroke + Key(10, "s") + Key(12, "u"), 30);
  EXPECT_TRUE(editor::Modified());
}

TEST_F(Session, AFailedSaveIsShownAndTheChangesStayUnsaved) {
  // A new file in /proc, where no one can make a file: the save fails at its first step.
  const EditorRun run = RunEditor("/proc/kardo-level.txt", kStroke + Key(10, "s"), 30);
  EXPECT_EQ(run.polls, 30u);
  EXPECT_NE(editor::Message().find("cannot create a new file in /proc: "), std::string::npos)
      << editor::Message();
  EXPECT_TRUE(editor::Modified());
  // And q then asks first; with no input left to answer, the run ends at the next poll.
  const EditorRun quit =
      RunEditor("/proc/kardo-level.txt", kStroke + Key(10, "s") + Key(12, "q"), 30);
  EXPECT_EQ(quit.polls, 14u);
  EXPECT_FALSE(quit.text_mode);
}

TEST_F(Session, TheTerminalLinesNameTheProgramItsEntryNames) {
  // A failed save, and the changes kept at the end of the ticks, with the command that
  // offers them.
  ::testing::internal::CaptureStderr();
  RunEditor("/proc/kardo-level.txt", kStroke + Key(10, "s"), 30, true, "my-editor");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("my-editor: cannot save: "), std::string::npos) << err;
  EXPECT_EQ(err.find("kardo-edit"), std::string::npos) << err;
}

TEST_F(Session, QuittingAsksFirstOnlyWhenThereAreUnsavedChanges) {
  const std::string before = folder_.Read("level.txt");
  EditorRun run = RunEditor(path_, Key(3, "q"), 50);
  EXPECT_TRUE(run.ended);
  EXPECT_EQ(run.polls, 4u);
  EXPECT_TRUE(run.text_mode);
  // Changed: the first q asks, another key goes back, the next q asks again.
  run = RunEditor(path_, kStroke + Key(10, "q") + Key(12, "x"), 50);
  EXPECT_EQ(run.polls, 50u);  // still editing when the tick limit came
  EXPECT_FALSE(run.text_mode);
  run = RunEditor(path_, kStroke + Key(10, "q") + Key(12, "q"), 50);
  EXPECT_EQ(run.polls, 13u);
  EXPECT_TRUE(run.text_mode);
  EXPECT_EQ(folder_.Read("level.txt"), before);
  run = RunEditor(path_, kStroke + Key(10, "q") + Key(12, "s"), 50);
  EXPECT_EQ(run.polls, 13u);
  EXPECT_EQ(folder_.Read("level.txt"), LevelLines(StrokeField()));
}

TEST_F(Session, CodesTheGameDoesNotDrawAreKeptAndShownAsMarkedEmptyCells) {
  std::vector<int16_t> cells(195, 0);
  cells[0] = 103;
  cells[14] = -3;
  cells[194] = 32767;
  cells[1] = 1;
  path_ = folder_.Write("level.txt", LevelLines(cells) + "tail 5\n");
  RunEditor(path_, Park(0) + Key(2, "s"), 10);
  // A frame inside the cell, in a colour, where the game leaves the cell black.
  for (const auto& [row, column] : std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {14, 12}}) {
    const int16_t x = static_cast<int16_t>(24 * column), y = static_cast<int16_t>(10 * row);
    EXPECT_NE(core::GetPixel(x + 2, y + 2), 0) << row << "," << column;
    EXPECT_NE(core::GetPixel(x + 12, y + 7), 0) << row << "," << column;
    EXPECT_EQ(core::GetPixel(x + 12, y + 5), 0) << row << "," << column;
    EXPECT_EQ(core::GetPixel(x, y), 0) << row << "," << column;
  }
  EXPECT_EQ(folder_.Read("level.txt"), LevelLines(cells) + "tail 5\n");
}

TEST_F(Session, TheFieldOnTheScreenIsTheGamesOwnDrawing) {
  std::vector<int16_t> cells(195, 0);
  for (int n = 0; n < 195; ++n)
    cells[n] = static_cast<int16_t>(std::vector<int>{0, 1, 2, 3, 4, 101, 102}[n % 7]);
  path_ = folder_.Write("level.txt", LevelLines(cells));
  RunEditor(path_, kStroke + Key(10, "g") + OnCell(11, 14, 0, 1) + Park(12), 30);
  std::vector<uint8_t> shown;
  for (int16_t y = 0; y < 150; ++y)
    for (int16_t x = 0; x < 312; ++x) shown.push_back(static_cast<uint8_t>(core::GetPixel(x, y)));
  const std::vector<int16_t> edited = Field();
  const std::string saved = folder_.Write("edited.txt", LevelLines(edited));
  int grid = 0;
  EXPECT_EQ(FieldDifferences(shown, GameField(saved), grid), 0);
}

TEST_F(Session, ATestPlayRunsTheGameOnTheFieldAndQBringsTheEditorBackUntouched) {
  const std::string script = kStroke + Key(10, "t") + Key(14, "space") + Key(60, "q");
  const EditorRun run = RunEditor(path_, script, 120);
  EXPECT_EQ(run.polls, 120u);  // back in the editor, which ran on to the tick limit
  EXPECT_FALSE(run.text_mode);
  EXPECT_EQ(Field(), StrokeField());
  EXPECT_TRUE(editor::Modified());
  EXPECT_EQ(editor::UndoSteps(), 1u);
  // The game played frames on the edited level and was not the file's.
  EXPECT_GT(game::State().Page, 0);
  EXPECT_EQ(game::State().Grid[2][0], 3);
  EXPECT_EQ(folder_.Read("level.txt"), LevelLines(std::vector<int16_t>(195, 0)));
}

TEST_F(Session, ATestPlayThatCannotWriteItsLevelSaysSoAndTheEditorGoesOn) {
  // No one, root included, can make a file in /proc.
  const char* old_tmpdir = std::getenv("TMPDIR");
  const std::string saved_tmpdir = old_tmpdir == nullptr ? "" : old_tmpdir;
  ::setenv("TMPDIR", "/proc", 1);
  const EditorRun run = RunEditor(path_, kStroke + Key(10, "t"), 30);
  if (old_tmpdir == nullptr) {
    ::unsetenv("TMPDIR");
  } else {
    ::setenv("TMPDIR", saved_tmpdir.c_str(), 1);
  }
  EXPECT_EQ(run.polls, 30u);
  EXPECT_FALSE(run.text_mode);
  EXPECT_EQ(editor::Message().rfind("cannot test-play: ", 0), 0u) << editor::Message();
  EXPECT_EQ(Field(), StrokeField());
}

TEST_F(Session, ThePointerShowsWhatAClickWouldPlaceWithoutPlacingIt) {
  // Pixels of row 5, column 5 that are not black, and the cell's code.
  const auto lit = [] {
    int count = 0;
    for (int16_t y = 51; y < 59; ++y)
      for (int16_t x = 121; x < 143; ++x) count += core::GetPixel(x, y) != 0;
    return count;
  };
  struct Case {
    const char* name;
    std::string script;
    bool shown;  // more than the grid is lit in the cell
  };
  const Case cases[] = {
      {"a brick under the pointer", Key(1, "r") + OnCell(2, 5, 5, 0), true},
      {"nothing once the pointer is gone", Key(1, "r") + OnCell(2, 5, 5, 0) + Park(3), false},
      {"the eraser's cross", Key(1, "0") + OnCell(2, 5, 5, 0), true},
      {"nothing while a question waits", Key(1, "c") + OnCell(2, 5, 5, 0), false},
  };
  for (const Case& c : cases) {
    RunEditor(path_, c.script, 10);
    EXPECT_EQ(lit() > 20, c.shown) << c.name << ": " << lit();
    EXPECT_EQ(editor::Cell(5, 5), 0) << c.name;
  }
}

// The selected key's label is a whole cell of the mark's colour with a column to spare on
// its left, also for glyphs that reach their cell's left edge (r, g); the bar over the slot
// has the mark's colour.
TEST_F(Session, TheSelectedKeyStandsOnTheMarksColourWithItsLeftColumn) {
  const char* keys[] = {"1", "2", "3", "4", "r", "g", "0"};
  for (int slot = 0; slot < 7; ++slot) {
    RunEditor(path_, Key(1, keys[slot]), 10);
    const int16_t x = static_cast<int16_t>(1 + 34 * slot);
    const int32_t mark = core::GetPixel(x, 187);
    EXPECT_NE(mark, 0) << keys[slot];
    for (int16_t y = 191; y <= 198; ++y)
      EXPECT_EQ(core::GetPixel(static_cast<int16_t>(x - 1), y), mark) << keys[slot] << " " << y;
  }
}

TEST_F(Session, AMessageGoesAwayAtTheNextEdit) {
  RunEditor(path_, kStroke + Key(10, "s"), 20);
  EXPECT_EQ(editor::Message(), "saved level.txt");
  RunEditor(path_, kStroke + Key(10, "s") + OnCell(12, 9, 9, 1) + Park(13), 20);
  EXPECT_EQ(editor::Message(), "");
}

TEST(ShortName, LongNamesKeepTheirStartAndTheirEnd) {
  struct Case {
    const char* name;
    const char* shown;
  };
  // A name that fits is shown whole; a longer one drops .txt, then keeps its end.
  const Case cases[] = {{"lv1.txt", "lv1.txt"},
                        {"level-08", "level-08"},
                        {"level-08.txt", "level-08"},
                        {"level-009", "lev~-009"},
                        {"level-castle.txt", "lev~stle"},
                        {"level-cave.txt", "lev~cave"},
                        {"LEVEL-CAVE.TXT", "LEV~CAVE"},
                        {"level-castle.lvl", "lev~.lvl"},
                        {"a-very-long-level-name.txt", "a-v~name"}};
  for (const Case& c : cases) EXPECT_EQ(editor::ShortName(c.name, 8), c.shown) << c.name;
}

TEST_F(Session, ClosingTheWindowAsksAsQDoesWhenThereAreUnsavedChanges) {
  const std::string empty = LevelLines(std::vector<int16_t>(195, 0));
  const std::string stroked = LevelLines(StrokeField());
  struct Case {
    const char* name;
    std::string script;
    uint32_t polls;     // when the run ended; 60 for not at all
    bool text_mode;     // it ended by quitting
    std::string saved;  // the level file afterwards
    bool recovered;     // a recovery file holds the changes
  };
  const Case cases[] = {
      {"no changes: a close quits", Key(1, "1") + "3 close\n", 4, true, empty, false},
      {"s saves and quits", kStroke + "10 close\n" + Key(12, "s"), 13, true, stroked, false},
      {"q quits anyway", kStroke + "10 close\n" + Key(12, "q"), 13, true, empty, false},
      {"another key goes back", kStroke + "10 close\n" + Key(12, "x"), 60, false, empty, true},
      {"a second close quits", kStroke + "10 close\n12 close\n" + Key(14, "s"), 13, true, empty,
       false},
      {"a close after q quits", kStroke + Key(10, "q") + "12 close\n", 13, true, empty, false},
      {"a close in a test-play comes back to the question",
       kStroke + Key(10, "t") + Key(14, "space") + "30 close\n" + Key(40, "s"), 41, true,
       stroked, false},
      {"no input left at the question ends the run", kStroke + "10 close\n", 11, false, empty,
       true},
  };
  for (const Case& c : cases) {
    folder_.Write("level.txt", empty);
    const EditorRun run = RunEditor(path_, c.script, 60);
    EXPECT_EQ(run.polls, c.polls) << c.name;
    EXPECT_EQ(run.text_mode, c.text_mode) << c.name;
    EXPECT_EQ(folder_.Read("level.txt"), c.saved) << c.name;
    EXPECT_EQ(folder_.Read("level.txt.recovered"), c.recovered ? stroked : "") << c.name;
  }
}

}  // namespace
}  // namespace editor_test
