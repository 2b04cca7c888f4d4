/*
 * Edits a grid of codes in place and logs each changed cell, so that whole strokes can be reversed
 * or replayed. Painting writes to the grid at once and appends to the stroke under way; ending the
 * stroke files that list as one step of the history. Undo and redo move a boundary between done
 * and undone steps, so they reach only strokes that have ended.
 */
#include "editor/field_edit.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace editor {

void FieldEdit::Start(const game::FieldCodes& codes) {
  std::memcpy(cells_, codes, sizeof cells_);
  history_.clear();
  done_ = 0;
  stroke_.clear();
  last_row_ = last_column_ = -1;
}

bool FieldEdit::Paint(int16_t row, int16_t column, int16_t code) {
  if (row < 0 || row >= game::kFieldRows || column < 0 || column >= game::kFieldColumns)
    return false;
  const int16_t index = static_cast<int16_t>(row * game::kFieldColumns + column);
  int16_t& cell = CellAt(index);
  if (cell == code) return false;
  stroke_.push_back({index, cell, code});
  cell = code;
  return true;
}

bool FieldEdit::PaintTo(int16_t row, int16_t column, int16_t code) {
  bool changed = false;
  if (last_row_ < 0) {
    changed = Paint(row, column, code);
  } else {
    // The cells of a line from the last cell to this one, one step at a time.
    int r = last_row_, c = last_column_;
    const int dr = std::abs(row - r), dc = std::abs(column - c);
    const int sr = row > r ? 1 : -1, sc = column > c ? 1 : -1;
    // One error term serves both axes, so a turn can step the column, the row or both. From (0,0)
    // to (1,3) it starts at 2, and the cells painted are (0,0), (0,1), (1,2) and (1,3).
    int error = dc - dr;
    for (;;) {
      changed |= Paint(static_cast<int16_t>(r), static_cast<int16_t>(c), code);
      if (r == row && c == column) break;
      const int twice = 2 * error;
      if (twice > -dr) {
        error -= dr;
        c += sc;
      }
      if (twice < dc) {
        error += dc;
        r += sr;
      }
    }
  }
  last_row_ = row;
  last_column_ = column;
  return changed;
}

void FieldEdit::Lift() { last_row_ = last_column_ = -1; }

void FieldEdit::EndStroke() {
  Lift();
  Step step = std::move(stroke_);
  stroke_.clear();
  if (step.empty()) return;
  // An empty stroke has returned by now, so it leaves the undone steps ready for redo.
  history_.resize(done_);
  history_.push_back(std::move(step));
  if (history_.size() > kUndoLimit) history_.erase(history_.begin());
  done_ = history_.size();
}

bool FieldEdit::PaintAll(const game::FieldCodes& codes) {
  bool changed = false;
  for (int16_t r = 0; r < game::kFieldRows; ++r)
    for (int16_t c = 0; c < game::kFieldColumns; ++c) changed |= Paint(r, c, codes[r][c]);
  EndStroke();
  return changed;
}

bool FieldEdit::Undo() {
  if (done_ == 0) return false;
  const Step& step = history_[--done_];
  // Backwards, because a stroke may change one cell twice: after 0 to 1 and 1 to 2, the 0 must be
  // written last.
  for (auto it = step.rbegin(); it != step.rend(); ++it) CellAt(it->cell) = it->before;
  return true;
}

bool FieldEdit::Redo() {
  if (done_ == history_.size()) return false;
  const Step& step = history_[done_++];
  for (const Change& change : step) CellAt(change.cell) = change.after;
  return true;
}

}  // namespace editor
