// The editor's screen: the field with the game's own sprites and a faint grid, the preview
// of a click under the pointer, the message lines, the pointer's cell and the strip of the
// codes to place, drawn from what the editor holds, which the drawing never changes.
#pragma once

#include <cstdint>
#include <string>

#include "game/game.h"

namespace editor {

// The question waiting for its key, if any.
enum class Prompt : uint8_t { kNone, kClear, kQuit, kRecover };

// A code of the strip: the key that selects it and the code the left button then places.
struct Choice {
  char key;
  int16_t code;
};
inline constexpr Choice kChoices[] = {{'1', 1},   {'2', 2},   {'3', 3}, {'4', 4},
                                      {'r', 101}, {'g', 102}, {'0', 0}};
constexpr int16_t kChoiceCount = sizeof kChoices / sizeof kChoices[0];

// The strip, where the game has its status bar: a slot a code, from the left.
constexpr int16_t kStripY = 190;
constexpr int16_t kSlotWidth = 34;
constexpr int16_t kSlotLeft = 1;

// The colours of the editor's own drawing, looked up in the palette of the artwork.
struct Colours {
  int32_t text;    // messages and the pointer's cell
  int32_t select;  // the mark of the selected code
  int32_t mark;    // the frame of a cell whose code the game draws empty
  int32_t dim;     // the eraser in the strip
  int32_t grid;    // the faint grid on empty cells
};

// The colours before the artwork's palette is there.
constexpr Colours kDefaultColours = {15, 14, 13, 7, 8};

// What the screen shows.
struct ScreenView {
  const game::FieldCodes& cells;    // the field being edited
  int16_t pen;                      // the code the left button places
  int16_t hover_row, hover_column;  // the cell under the pointer; -1 for none
  bool stroking;                    // a button is held
  Prompt prompt;                    // the question waiting for its key
  const std::string& message;       // the line above the strip; the keys when empty
  const std::string& shown;         // the level file's name
  bool modified;                    // the field differs from the file's
  const Colours& colours;
};

// The game's mode and artwork, and the arrow shown; gives the editor's colours in the
// artwork's palette. Also after a test-play, which left the text screen and the default
// palette.
Colours StartScreen();

// The whole screen, on page 0, with the arrow hidden while it is drawn.
void DrawScreen(const ScreenView& view);

}  // namespace editor
