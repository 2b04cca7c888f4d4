// Field editing on its own: strokes, the cells on their way, undo and redo by whole steps,
// without the machine.
#include "editor/field_edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using editor::FieldEdit;

// One call on the field, with what it answers where it answers.
struct Op {
  // Only kTo reads row, column and code; the other kinds leave them at 0.
  enum Kind { kTo, kLift, kEnd, kUndo, kRedo, kClear } kind;
  int16_t row = 0, column = 0, code = 0;
  bool changed = false;  // the answer of kTo, kUndo, kRedo and kClear
};
// The answer defaults to true, so in the table a false stands out as a call that must change
// nothing.
Op To(int16_t row, int16_t column, int16_t code, bool changed = true) {
  return {Op::kTo, row, column, code, changed};
}
// kLift and kEnd carry no expected answer, since the loop below calls Lift and EndStroke without
// looking at a result.
const Op kLift{Op::kLift};
const Op kEnd{Op::kEnd};
Op Undo(bool changed = true) { return {Op::kUndo, 0, 0, 0, changed}; }
Op Redo(bool changed = true) { return {Op::kRedo, 0, 0, 0, changed}; }
Op Clear(bool changed = true) { return {Op::kClear, 0, 0, 0, changed}; }

struct Cell {
  int16_t row, column, code;
};

// The field with the given cells set and every other cell 0, as text for a readable failure.
std::string Picture(const std::vector<Cell>& cells) {
  game::FieldCodes codes = {};
  // The indexes are not checked here, so a listed cell must lie inside the field. A cell listed
  // twice takes its last code.
  for (const Cell& cell : cells) codes[cell.row][cell.column] = cell.code;
  std::string text;
  for (const auto& row : codes) {
    for (int16_t code : row) text += std::to_string(code) + " ";
    text += "\n";
  }
  return text;
}
// Reads the field cell by cell through Code and builds its text the same way as the expected one,
// so two pictures are equal exactly when all their cells are.
std::string Picture(const FieldEdit& field) {
  std::vector<Cell> cells;
  for (int16_t r = 0; r < game::kFieldRows; ++r)
    for (int16_t c = 0; c < game::kFieldColumns; ++c) cells.push_back({r, c, field.Code(r, c)});
  return Picture(cells);
}

// Runs each row of the table on a field of its own, checking every answer on the way and the cells
// and step counts at the end.
TEST(FieldEdit, StrokesPaintTheirWayAndUndoAndRedoByWholeSteps) {
  struct Case {
    const char* name;
    std::vector<Op> ops;
    std::vector<Cell> field;  // the cells that are not 0 at the end
    size_t undo, redo;
  };
  // The steep jump shows the rounding: from row 0, column 12 to row 4, column 10 the column moves
  // half a cell a row, through 12, 11.5, 11, 10.5 and 10, and the halves land on 12 and 11. The
  // painted columns are therefore 12, 12, 11, 11, 10, one cell in each row.
  const Case cases[] = {
      {"a click paints its cell, one step", {To(2, 3, 1), kEnd}, {{2, 3, 1}}, 1, 0},
      {"a stroke under way is no step yet", {To(2, 3, 1)}, {{2, 3, 1}}, 0, 0},
      {"a jump paints every cell between",
       {To(0, 0, 3), To(0, 6, 3), To(3, 6, 3), kEnd},
       {{0, 0, 3}, {0, 1, 3}, {0, 2, 3}, {0, 3, 3}, {0, 4, 3}, {0, 5, 3}, {0, 6, 3},
        {1, 6, 3}, {2, 6, 3}, {3, 6, 3}},
       1, 0},
      {"a diagonal jump leaves no gap",
       {To(0, 0, 2), To(3, 3, 2), kEnd},
       {{0, 0, 2}, {1, 1, 2}, {2, 2, 2}, {3, 3, 2}},
       1, 0},
      {"a steep jump steps down a row at a time",
       {To(0, 12, 4), To(4, 10, 4), kEnd},
       {{0, 12, 4}, {1, 12, 4}, {2, 11, 4}, {3, 11, 4}, {4, 10, 4}},
       1, 0},
      {"a jump back up and left paints its way too",
       {To(14, 12, 101), To(14, 9, 101), kEnd},
       {{14, 9, 101}, {14, 10, 101}, {14, 11, 101}, {14, 12, 101}},
       1, 0},
      {"a lifted stroke starts afresh and stays one step",
       {To(0, 0, 1), kLift, To(0, 5, 1), kEnd},
       {{0, 0, 1}, {0, 5, 1}},
       1, 0},
      {"the code a cell holds changes nothing and makes no step",
       {To(1, 1, 4), kEnd, To(1, 1, 4, false), kEnd},
       {{1, 1, 4}},
       1, 0},
      {"a cell outside the field is not painted",
       {To(15, 0, 1, false), kLift, To(0, 13, 1, false), kLift, To(-1, 0, 1, false), kEnd},
       {},
       0, 0},
      {"undo takes the whole stroke back",
       {To(0, 0, 3), To(0, 2, 3), kEnd, Undo()},
       {},
       0, 1},
      {"undo puts back the code that was there",
       {To(5, 5, 4), kEnd, To(5, 5, 0), kEnd, Undo()},
       {{5, 5, 4}},
       1, 1},
      {"redo does the step again",
       {To(0, 0, 3), To(0, 2, 3), kEnd, Undo(), Redo()},
       {{0, 0, 3}, {0, 1, 3}, {0, 2, 3}},
       1, 0},
      {"undo and redo with nothing to take change nothing",
       {Undo(false), Redo(false), To(3, 3, 2), kEnd, Redo(false), Undo(), Undo(false)},
       {},
       0, 1},
      {"a new stroke after an undo drops what could be redone",
       {To(0, 0, 1), kEnd, To(1, 0, 2), kEnd, Undo(), To(2, 0, 3), kEnd, Redo(false)},
       {{0, 0, 1}, {2, 0, 3}},
       2, 0},
      {"an empty stroke after an undo keeps what can be redone",
       {To(0, 0, 1), kEnd, Undo(), kEnd, Redo()},
       {{0, 0, 1}},
       1, 0},
      {"clearing is one step, and undone brings every cell back",
       {To(0, 0, 1), kEnd, To(14, 12, 102), kEnd, Clear(), Undo()},
       {{0, 0, 1}, {14, 12, 102}},
       2, 1},
      {"clearing an empty field makes no step", {Clear(false)}, {}, 0, 0},
  };
  for (const Case& c : cases) {
    FieldEdit field;
    const game::FieldCodes empty = {};
    // Counted from 1 and printed on a failure, because a case can hold several calls of the same
    // kind.
    int step = 0;
    for (const Op& op : c.ops) {
      ++step;
      switch (op.kind) {
        case Op::kTo:
          // The answer is checked at each call, since the final picture cannot tell a cell painted
          // again with its own code from one never touched.
          EXPECT_EQ(field.PaintTo(op.row, op.column, op.code), op.changed) << c.name << " " << step;
          break;
        case Op::kLift: field.Lift(); break;
        case Op::kEnd: field.EndStroke(); break;
        case Op::kUndo: EXPECT_EQ(field.Undo(), op.changed) << c.name << " " << step; break;
        case Op::kRedo: EXPECT_EQ(field.Redo(), op.changed) << c.name << " " << step; break;
        case Op::kClear:
          // Clearing is painting the whole field with zeros, so it goes through the same undo
          // steps as any other change.
          EXPECT_EQ(field.PaintAll(empty), op.changed) << c.name << " " << step;
          break;
      }
    }
    EXPECT_EQ(Picture(field), Picture(c.field)) << c.name;
    EXPECT_EQ(field.UndoSteps(), c.undo) << c.name;
    EXPECT_EQ(field.RedoSteps(), c.redo) << c.name;
  }
}

TEST(FieldEdit, KeepsTheLatestStepsUpToTheLimitAndStartsOverOnANewField) {
  FieldEdit field;
  // Each step sets the corner to its own number: 1 .. limit + 1.
  for (size_t n = 1; n <= editor::kUndoLimit + 1; ++n) {
    // The numbers start at 1 and differ from stroke to stroke, because painting the code a cell
    // already holds makes no step. The cast needs the limit plus one to fit in int16_t.
    field.PaintTo(0, 0, static_cast<int16_t>(n));
    field.EndStroke();
  }
  // One stroke more than the limit was ended, so exactly one step has been dropped.
  EXPECT_EQ(field.UndoSteps(), editor::kUndoLimit);
  // The call in the condition does the work: the loop ends at the first Undo that answers false.
  while (field.Undo()) {
  }
  // The first step went first: undoing all that is kept leaves its code.
  EXPECT_EQ(field.Code(0, 0), 1);
  // Every undone step moved over to redo, and none was lost on the way.
  EXPECT_EQ(field.RedoSteps(), editor::kUndoLimit);

  game::FieldCodes level = {};
  level[7][8] = 4;
  field.PaintTo(1, 1, 2);  // a stroke under way is dropped too
  field.Start(level);
  // Row 1, column 1 must be 0 again: the new field replaces the painted cell as well.
  EXPECT_EQ(Picture(field), Picture({{7, 8, 4}}));
  EXPECT_EQ(field.UndoSteps(), 0u);
  EXPECT_EQ(field.RedoSteps(), 0u);
  // With no stroke under way, ending one must add no step. Had the dropped stroke survived Start,
  // it would be counted here.
  field.EndStroke();
  EXPECT_EQ(field.UndoSteps(), 0u);
  // The next stroke does not join the dropped one's last cell.
  field.PaintTo(3, 3, 1);
  field.EndStroke();
  // Had row 1, column 1 still been remembered as the last cell, the way to row 3, column 3 would
  // have painted row 2, column 2 too, and the pictures would differ.
  EXPECT_EQ(Picture(field), Picture({{7, 8, 4}, {3, 3, 1}}));
}

}  // namespace
