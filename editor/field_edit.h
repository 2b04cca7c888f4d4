// Editing a level's field: painting cells, strokes that paint every cell on their way, and
// undo and redo by whole strokes. Plain code over the field's codes: it draws nothing and
// needs neither the machine nor the game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/game.h"

namespace editor {

// The most steps kept for undo; the oldest go first.
constexpr size_t kUndoLimit = 1000;

// A field being edited, with its history. Rows are 0..14 and columns 0..12; a cell outside
// the field is never painted.
class FieldEdit {
 public:
  // Starts over on `codes`: no stroke under way and nothing to undo or redo.
  void Start(const game::FieldCodes& codes);

  const game::FieldCodes& Codes() const { return cells_; }
  int16_t Code(int16_t row, int16_t column) const { return cells_[row][column]; }

  // Sets one cell within the stroke under way. False when the cell held the code already
  // (or lies outside the field): nothing changed.
  bool Paint(int16_t row, int16_t column, int16_t code);
  // Paints every cell on the way from the stroke's last cell to (row, column), so that a
  // quick stroke leaves no gaps; the stroke's first cell alone. True when a cell changed.
  bool PaintTo(int16_t row, int16_t column, int16_t code);
  // The stroke's next cell starts afresh instead of joining the last one (the pointer left
  // the field); what it painted so far stays part of it.
  void Lift();
  // Ends the stroke under way: its changes become one step of undo, unless there are none.
  // Steps undone before it can no longer be redone.
  void EndStroke();
  // Sets every cell to its code in `codes` and ends the stroke: one step of undo. True when
  // a cell changed.
  bool PaintAll(const game::FieldCodes& codes);

  // Takes back the last step done, or does again the last step undone. False when there is
  // none: nothing changed.
  bool Undo();
  bool Redo();
  size_t UndoSteps() const { return done_; }
  size_t RedoSteps() const { return history_.size() - done_; }

 private:
  // One cell changed by a step.
  struct Change {
    int16_t cell;    // row * 13 + column
    int16_t before;  // its code before the step
    int16_t after;   // and after
  };
  using Step = std::vector<Change>;

  int16_t& CellAt(int16_t index) {
    return cells_[index / game::kFieldColumns][index % game::kFieldColumns];
  }

  game::FieldCodes cells_ = {};       // the field as it stands
  std::vector<Step> history_;         // steps done, oldest first, then steps undone
  size_t done_ = 0;                   // steps of history_ that are done
  Step stroke_;                       // the changes of the stroke under way
  int16_t last_row_ = -1;             // the stroke's last cell; -1 when the next one
  int16_t last_column_ = -1;          // starts afresh
};

}  // namespace editor
