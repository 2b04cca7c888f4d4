// kardo-edit: the level editor. It shows the field with the game's own sprites at the
// game's own places, with the side bar, and in the status bar's place a strip of the codes
// to place; the mouse paints and erases, keys select, undo, redo, clear, save, quit and
// test-play the level in the game itself.
#pragma once

#include <cstdint>
#include <string>

#include "editor/field_edit.h"

namespace editor {

// How an edit begins, beside the file itself.
struct EditorSetup {
  std::string start_from;  // the level to start from when the file does not exist (the
                           // installed game's level); empty for the empty field
  bool empty = false;      // the empty field, whatever the file holds (a change to save)
  std::string program;     // the program's name, as its entry knows it: it starts the
                           // editor's lines on the terminal and names the command that
                           // offers kept changes
};

// Edits the level file at `path` (an absolute path; a missing file starts from
// setup.start_from, or else the empty field), naming it `shown` on the screen and on the
// terminal. Never returns: the editor ends through platform::EndProgram.
[[noreturn]] void EditorStart(const std::string& path, const std::string& shown,
                              const EditorSetup& setup = {});

// Back to the state at program start. Part of the editor's program reset.
void ResetEditor();

// What the editor holds, for tests.
int16_t Cell(int16_t row, int16_t column);  // the code of a cell, row 0..14, column 0..12
int16_t Pen();                              // the code that the left button places
bool Modified();                            // the field differs from the file's
std::string EditedText();                   // the level as a save would write it now
const std::string& Message();               // the line shown above the strip
size_t UndoSteps();                         // steps that "u" can undo
size_t RedoSteps();                         // steps that "y" can redo

// A file name in at most `width` characters: as it is when it fits, else its start and its
// end (where the extension is) with a "~" between them.
std::string ShortName(const std::string& name, size_t width);

}  // namespace editor
