// The level editor. It runs on the emulated PC like the game: the game's mode, the game's
// artwork and the game's own drawing of the field, so what it shows is what the game plays.
// It draws on page 0, which it also shows, and redraws the whole screen only when something
// changed; the mouse module's arrow is the pointer.

#include "editor/editor.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <iostream>

#include "core/core.h"
#include "editor/field_edit.h"
#include "editor/level_file.h"
#include "editor/test_play.h"
#include "game/game.h"
#include "mouse/mouse.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "platform/timer.h"
#include "svga/svga.h"

namespace editor {
namespace {

enum class Prompt : uint8_t { kNone, kClear, kQuit, kRecover };

// A code of the strip: the key that selects it and the code the left button then places.
struct Choice {
  char key;
  int16_t code;
};
constexpr Choice kChoices[] = {{'1', 1},   {'2', 2},   {'3', 3}, {'4', 4},
                               {'r', 101}, {'g', 102}, {'0', 0}};
constexpr int16_t kChoiceCount = sizeof kChoices / sizeof kChoices[0];

// The screen: the field and side bar where the game has them, two message lines and the
// pointer's cell below the field, and the strip where the game has its status bar.
constexpr int16_t kMessageY = 153;
constexpr int16_t kInfoY = 177;
constexpr int16_t kStripY = 190;
constexpr int16_t kSlotWidth = 34;
constexpr int16_t kSlotLeft = 1;
constexpr int16_t kNameX = kSlotLeft + kChoiceCount * kSlotWidth + 1;
constexpr size_t kLineChars = 39;  // 8 x 8 characters across the field

// The screen's corners of the cells of a column and a row, and a cell's far edges.
int16_t CellX(int16_t column) { return static_cast<int16_t>(game::kCellWidth * column); }
int16_t CellY(int16_t row) { return static_cast<int16_t>(game::kCellHeight * row); }
int16_t CellRight(int16_t x) { return static_cast<int16_t>(x + game::kCellWidth - 1); }
int16_t CellBottom(int16_t y) { return static_cast<int16_t>(y + game::kCellHeight - 1); }

// The time between two looks at the keyboard and the mouse.
constexpr uint64_t kLoopMicros = 10000;

// The colours of the editor's own drawing, looked up in the palette of the artwork.
struct Colours {
  int32_t text;    // messages and the pointer's cell
  int32_t select;  // the mark of the selected code
  int32_t mark;    // the frame of a cell whose code the game draws empty
  int32_t dim;     // the eraser in the strip
  int32_t grid;    // the faint grid on empty cells
};

struct EditorState {
  std::string path;                 // the level file
  std::string shown;                // its name on the screen and the terminal
  std::string program;              // the program's name, starting its lines on the terminal
  FieldEdit field;                  // the field being edited, with its undo history
  game::FieldCodes saved;           // the field as the file holds it
  std::string tail;                 // what follows the field in the file
  std::string saved_tail;           // and that as the file holds it
  bool tail_too_large;              // more follows the field than is kept: no save over it
  std::string offered;              // a recovery file of the level, offered at the start
  std::string recovery;             // the recovery file the changes came from; removed
                                    // once they are saved
  bool leaving;                     // the user chose to quit: nothing is to be kept
  int16_t pen;                      // the code the left button places
  bool stroking;                    // a button is held: a stroke is under way
  int16_t hover_row, hover_column;  // the cell under the pointer; -1 for none
  Prompt prompt;                    // the question waiting for its key
  std::string message;              // the line above the strip; the keys when empty
  bool dirty;                       // the screen needs drawing
  bool clock_started;               // the loop's pace has a deadline
  uint64_t deadline;                // when the loop may look again
  Colours colours;                  // the editor's own colours in the artwork's palette
};

EditorState state;

void Report(const std::string& line) {
  if (!state.program.empty()) std::cerr << state.program << ": ";
  std::cerr << line << std::endl;
}

bool SameField(const game::FieldCodes& a, const game::FieldCodes& b) {
  return std::memcmp(a, b, sizeof a) == 0;
}

void Say(const std::string& message) {
  state.message = message;
  state.dirty = true;
}

// ----- Editing ------------------------------------------------------------------------

// A cell changed: the screen shows it, and a message about what came before goes away.
void Edited(bool changed) {
  if (!changed) return;
  state.message.clear();
  state.dirty = true;
}

void EndStroke() {
  state.stroking = false;
  state.field.EndStroke();
}

// The whole field set to `codes` in one step of undo.
void PaintAll(const game::FieldCodes& codes) { Edited(state.field.PaintAll(codes)); }

void Undo() {
  if (!state.field.Undo()) {
    Say("nothing to undo");
    return;
  }
  state.dirty = true;
}

void Redo() {
  if (!state.field.Redo()) {
    Say("nothing to redo");
    return;
  }
  state.dirty = true;
}

constexpr game::FieldCodes kEmptyField = {};

void ClearField() {
  PaintAll(kEmptyField);
  Say("the field is cleared; u brings it back");
}

// ----- Files --------------------------------------------------------------------------

// The name of a file beside the level as the user would give it: the level's name as shown
// with the rest of the file's own.
std::string ShownBeside(const std::string& path) {
  if (path.compare(0, state.path.size(), state.path) == 0)
    return state.shown + path.substr(state.path.size());
  return path;
}

// Where a save goes, as a path the user can type.
std::string SaveName() {
  return state.shown.find('/') == std::string::npos ? "./" + state.shown : state.shown;
}

void Open(const EditorSetup& setup) {
  LevelFile level = ReadLevelFile(state.path, state.shown);
  // A level that does not exist yet starts as the game's would be.
  const bool copied = !level.exists && !setup.start_from.empty() && !setup.empty;
  if (copied) {
    level = ReadLevelFile(setup.start_from, setup.start_from);
    level.exists = false;
  }
  state.field.Start(level.cells);
  std::memcpy(state.saved, level.cells, sizeof state.saved);
  state.tail = state.saved_tail = level.tail;
  state.tail_too_large = level.tail_too_large;
  if (setup.empty) PaintAll(kEmptyField);
  if (!level.problem.empty()) {
    Say(level.problem);
    Report(level.problem);
  } else if (copied) {
    Say("the installed level; s saves it as " + SaveName());
    Report("starting from the installed level " + setup.start_from + "; s saves it as " +
           SaveName());
  } else if (!level.exists) {
    Say(state.shown + " is new: s saves it");
  } else if (setup.empty) {
    Say("the empty field; s saves it over " + state.shown);
  } else {
    // Said at once, not only at the first save.
    const platform::FileCheck check = platform::CheckFileToReplace(state.path, state.shown);
    if (check.trouble == platform::FileTrouble::kReadOnly) {
      Say(check.message + ": s cannot save over it");
      Report(check.message + ": s cannot save over it");
    }
  }
  // Changes that an earlier run could not save wait beside the level.
  state.offered = FindRecovery(state.path);
  if (!state.offered.empty()) {
    state.prompt = Prompt::kRecover;
    Report("unsaved changes to " + state.shown + " are kept in " + ShownBeside(state.offered) +
           "; r takes them up, d deletes them, any other key leaves them");
  }
}

bool Save() {
  std::string error;
  if (state.tail_too_large) {
    error = "more than 1 MB follows the field in " + state.shown + ", more than the editor keeps";
  } else if (SaveLevelFile(state.path, LevelText(state.field.Codes(), state.tail), state.shown,
                           error)) {
    std::memcpy(state.saved, state.field.Codes(), sizeof state.saved);
    state.saved_tail = state.tail;
    // The changes kept from an earlier run are in the level now.
    if (!state.recovery.empty()) {
      ::unlink(state.recovery.c_str());
      state.recovery.clear();
    }
    Say("saved " + state.shown);
    return true;
  }
  Say("not saved: " + error);
  Report("cannot save: " + error);
  return false;
}

// Takes up the changes of the recovery file offered at the start, as one step of undo.
void TakeUpRecovery() {
  const std::string shown = ShownBeside(state.offered);
  const LevelFile level = ReadLevelFile(state.offered, shown);
  if (!level.problem.empty() || !level.exists) {
    Say(level.problem.empty() ? shown + " is gone" : level.problem);
    return;
  }
  PaintAll(level.cells);
  state.tail = level.tail;
  state.recovery = state.offered;
  Say("the changes from " + shown + " are back; s saves them");
}

// The changes that would be lost at an end the user did not choose (a signal, the tick
// limit, input that ran out): written beside the level, never over it. False when they
// could not be.
bool KeepUnsavedChanges() {
  if (state.leaving || !Modified()) return true;
  if (state.stroking) EndStroke();
  std::string error;
  const std::string written =
      WriteRecovery(state.path, state.shown, LevelText(state.field.Codes(), state.tail),
                    state.recovery, error);
  if (written.empty()) {
    Report("the unsaved changes to " + state.shown + " are lost: " + error);
    return false;
  }
  Report("the unsaved changes to " + state.shown + " are kept in " + ShownBeside(written) +
         "; " + state.program + " " + state.shown + " offers them");
  return true;
}

// ----- The screen ---------------------------------------------------------------------

// The palette entry nearest to a colour (6 bits a component), leaving out black, which is
// the background and the sprites' transparent colour.
int32_t NearestColour(int red, int green, int blue) {
  int best = 15;
  long best_distance = -1;
  for (int i = 1; i < 256; ++i) {
    platform::OutPort(platform::kDacReadIndex, static_cast<uint8_t>(i));
    const int r = platform::InPort(platform::kDacData);
    const int g = platform::InPort(platform::kDacData);
    const int b = platform::InPort(platform::kDacData);
    const long distance =
        (r - red) * (r - red) + (g - green) * (g - green) + (b - blue) * (b - blue);
    if (best_distance < 0 || distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

// The game's mode and artwork, and the arrow shown. Also after a test-play, which left the
// text screen and the default palette.
void StartScreen() {
  core::SetTransparentColor(0);
  int16_t depth = 8;
  svga::SetMode320x200(depth);
  core::ClearScreen(0);
  game::LoadArtwork();
  state.colours.text = NearestColour(63, 63, 63);
  state.colours.select = NearestColour(63, 56, 16);
  state.colours.mark = NearestColour(63, 16, 63);
  state.colours.dim = NearestColour(40, 40, 40);
  state.colours.grid = NearestColour(14, 14, 14);
  mouse::MouseShow();
  state.dirty = true;
}

void Print(int16_t x, int16_t y, const std::string& text, int32_t colour) {
  svga::PrintAt(x, y, text, colour, -1);
}

// A message over two lines, broken at a blank where one is near.
void PrintMessage(const std::string& text) {
  std::string first = text, second;
  if (text.size() > kLineChars) {
    size_t cut = text.rfind(' ', kLineChars);
    if (cut == std::string::npos || cut < kLineChars / 2) cut = kLineChars;
    first = text.substr(0, cut);
    second = text.substr(cut == kLineChars ? cut : cut + 1);
    if (second.size() > kLineChars) second = second.substr(0, kLineChars - 1) + "~";
  }
  Print(0, kMessageY, first, state.colours.text);
  Print(0, kMessageY + 10, second, state.colours.text);
}

// A dotted line along the top and the left edge of a cell: beside other empty cells they
// make a faint grid, which shows where a click lands.
void DrawGridCell(int16_t x, int16_t y) {
  constexpr int16_t kDots = static_cast<int16_t>(0xAAAA);
  core::DrawLine(x, y, CellRight(x), y, state.colours.grid, kDots);
  core::DrawLine(x, static_cast<int16_t>(y + 2), x, CellBottom(y), state.colours.grid, kDots);
}

// The eraser's mark: an empty cell, crossed out.
void DrawEraser(int16_t x, int16_t y, int32_t colour) {
  const int16_t right = CellRight(x), bottom = CellBottom(y);
  core::DrawBox(x, y, right, bottom, colour);
  core::DrawLine(x, y, right, bottom, colour, -1);
  core::DrawLine(x, bottom, right, y, colour, -1);
}

// What a click on the cell under the pointer would place there, framed by dashes.
void DrawPreview() {
  if (state.hover_row < 0 || state.stroking || state.prompt != Prompt::kNone) return;
  const int16_t x = CellX(state.hover_column), y = CellY(state.hover_row);
  const int16_t right = CellRight(x), bottom = CellBottom(y);
  core::FillBox(x, y, right, bottom, 0);
  if (state.pen == 0) {
    DrawEraser(x, y, state.colours.dim);
    return;
  }
  game::DrawBrick(x, y, state.pen);
  constexpr int16_t kDashes = static_cast<int16_t>(0xCCCC);
  core::DrawLine(x, y, right, y, state.colours.select, kDashes);
  core::DrawLine(x, bottom, right, bottom, state.colours.select, kDashes);
  core::DrawLine(x, y, x, bottom, state.colours.select, kDashes);
  core::DrawLine(right, y, right, bottom, state.colours.select, kDashes);
}

void DrawCells() {
  const game::FieldCodes& cells = state.field.Codes();
  game::DrawField(cells);
  for (int16_t r = 0; r < game::kFieldRows; ++r)
    for (int16_t c = 0; c < game::kFieldColumns; ++c)
      if (cells[r][c] == 0) DrawGridCell(CellX(c), CellY(r));
  // A code that the game reads but draws as an empty cell gets a frame, so that it is
  // neither lost from sight nor taken for a brick.
  for (int16_t r = 0; r < game::kFieldRows; ++r) {
    for (int16_t c = 0; c < game::kFieldColumns; ++c) {
      const int16_t code = cells[r][c];
      if (code == 0 || game::HasBrickSprite(code)) continue;
      const int16_t x = CellX(c), y = CellY(r);
      core::DrawBox(static_cast<int16_t>(x + 2), static_cast<int16_t>(y + 2),
                    static_cast<int16_t>(CellRight(x) - 2), static_cast<int16_t>(CellBottom(y) - 2),
                    state.colours.mark);
    }
  }
}

}  // namespace

std::string ShortName(const std::string& name, size_t width) {
  if (name.size() <= width || width < 3) return name.substr(0, width);
  // The end holds the extension, which tells files apart as much as the start does.
  const size_t tail = width / 2;
  return name.substr(0, width - 1 - tail) + "~" + name.substr(name.size() - tail);
}

namespace {

void DrawStrip() {
  const Colours& colours = state.colours;
  for (int16_t i = 0; i < kChoiceCount; ++i) {
    const int16_t x = static_cast<int16_t>(kSlotLeft + i * kSlotWidth);
    const int16_t swatch = static_cast<int16_t>(x + 9);
    const bool selected = kChoices[i].code == state.pen;
    // The selected code: its key in black on the mark's colour, and a bar over the slot.
    if (selected) {
      core::FillBox(x, static_cast<int16_t>(kStripY - 3), static_cast<int16_t>(x + 32),
                    static_cast<int16_t>(kStripY - 2), colours.select);
    }
    svga::PrintAt(x, static_cast<int16_t>(kStripY + 1), std::string(1, kChoices[i].key),
                  selected ? 0 : colours.text, selected ? colours.select : -1);
    if (kChoices[i].code == 0) {
      DrawEraser(swatch, kStripY, colours.dim);
    } else {
      game::DrawBrick(swatch, kStripY, kChoices[i].code);
    }
  }
  // The file's name, with a star while there are unsaved changes.
  std::string name = ShortName(std::filesystem::path(state.shown).filename().string(), 8);
  if (Modified()) name += "*";
  Print(kNameX, static_cast<int16_t>(kStripY + 1), name, colours.text);
}

void Redraw() {
  mouse::MouseHide();
  core::ClearScreen(0);
  DrawCells();
  DrawPreview();
  game::DrawSideBar();
  switch (state.prompt) {
    case Prompt::kClear:
      PrintMessage("clear the whole field? y clears it, any other key keeps it");
      break;
    case Prompt::kQuit:
      PrintMessage("unsaved changes: s saves and quits, q quits anyway, other keys go back");
      break;
    case Prompt::kRecover:
      PrintMessage("unsaved changes from before: r takes them, d deletes, other keys leave them");
      break;
    case Prompt::kNone:
      PrintMessage(state.message.empty() ? "keys: 1-4 r g 0 u y c t s q" : state.message);
      break;
  }
  if (state.hover_row >= 0) {
    const int16_t code = state.field.Code(state.hover_row, state.hover_column);
    Print(0, kInfoY,
          "row " + std::to_string(state.hover_row + 1) + " column " +
              std::to_string(state.hover_column + 1) + " code " + std::to_string(code) +
              (code == 0 || game::HasBrickSprite(code) ? "" : " not drawn"),
          state.colours.text);
  }
  DrawStrip();
  mouse::MouseShow();
  state.dirty = false;
}

// ----- Test-play ----------------------------------------------------------------------

void TestPlay() {
  EndStroke();
  std::string error;
  if (!PlayLevel(state.field.Codes(), error)) {
    Say("cannot test-play: " + error);
    Report("cannot write the level for the test-play: " + error);
    return;
  }
  StartScreen();
}

// ----- Input --------------------------------------------------------------------------

[[noreturn]] void Quit() {
  state.leaving = true;
  mouse::MouseHide();
  svga::RestoreTextMode();
  platform::EndProgram();
}

void Select(int16_t code) {
  state.pen = code;
  state.dirty = true;
}

void HandleKey(const std::string& key) {
  if (state.prompt == Prompt::kClear) {
    state.prompt = Prompt::kNone;
    if (key == "y") {
      ClearField();
    } else {
      Say("the field stays as it was");
    }
    return;
  }
  if (state.prompt == Prompt::kQuit) {
    state.prompt = Prompt::kNone;
    Say("");
    if (key == "q") Quit();
    if (key == "s" && Save()) Quit();
    return;
  }
  if (state.prompt == Prompt::kRecover) {
    state.prompt = Prompt::kNone;
    const std::string shown = ShownBeside(state.offered);
    if (key == "r") {
      TakeUpRecovery();
    } else if (key == "d") {
      ::unlink(state.offered.c_str());
      Say("deleted " + shown);
    } else {
      Say(shown + " stays; the next start offers it again");
    }
    return;
  }
  if (state.stroking) EndStroke();
  Say("");
  for (const Choice& choice : kChoices) {
    if (key.size() == 1 && key[0] == choice.key) {
      Select(choice.code);
      return;
    }
  }
  if (key == "u") {
    Undo();
  } else if (key == "y") {
    Redo();
  } else if (key == "c") {
    state.prompt = Prompt::kClear;
  } else if (key == "s") {
    Save();
  } else if (key == "t") {
    TestPlay();
  } else if (key == "q") {
    if (!Modified()) Quit();
    state.prompt = Prompt::kQuit;
  }
}

// The window's close button: as q, and a second close while the question shows quits
// without saving.
void HandleClose() {
  if (state.prompt == Prompt::kQuit || !Modified()) Quit();
  if (state.stroking) EndStroke();
  state.prompt = Prompt::kQuit;
  state.dirty = true;
}

void HandleMouse() {
  const int16_t x = mouse::MouseX(), y = mouse::MouseY();
  const int16_t buttons = mouse::MouseButtons();
  const bool on_field = x >= 0 && x <= game::kFieldRight && y >= 0 && y <= game::kFieldBottom;
  const int16_t row = on_field ? static_cast<int16_t>(y / game::kCellHeight) : -1;
  const int16_t column = on_field ? static_cast<int16_t>(x / game::kCellWidth) : -1;
  if (row != state.hover_row || column != state.hover_column) {
    state.hover_row = row;
    state.hover_column = column;
    state.dirty = true;
  }
  const bool left = (buttons & 1) != 0, right = (buttons & 2) != 0;
  // While a question waits for its key, the mouse changes nothing.
  if (state.prompt != Prompt::kNone || (!left && !right)) {
    if (state.stroking) EndStroke();
    return;
  }
  if (!state.stroking) {
    state.stroking = true;
    // A click on the strip selects the code under it.
    if (left && y >= kStripY - 3 && x >= kSlotLeft && x < kSlotLeft + kChoiceCount * kSlotWidth)
      Select(kChoices[(x - kSlotLeft) / kSlotWidth].code);
  }
  if (on_field) {
    Edited(state.field.PaintTo(row, column, right ? 0 : state.pen));
  } else {
    state.field.Lift();
  }
}

// Keeps the loop to its pace on the machine's clock; the host shows the screen meanwhile.
void Pace() {
  const uint64_t now = platform::NowMicros();
  if (!state.clock_started) {
    state.clock_started = true;
    state.deadline = now;
  }
  state.deadline += kLoopMicros;
  if (now > state.deadline + kLoopMicros) state.deadline = now;
  platform::SleepUntilMicros(state.deadline);
}

}  // namespace

void ResetEditor() {
  state = EditorState{};
  state.pen = 1;
  state.hover_row = state.hover_column = -1;
  state.colours = {15, 14, 13, 7, 8};
}

void EditorStart(const std::string& path, const std::string& shown, const EditorSetup& setup) {
  state.path = path;
  state.shown = shown;
  state.program = setup.program;
  // What killed runs left: their half-written saves, their test-play levels.
  platform::SweepKilledWrites(path);
  SweepPlayFiles();
  platform::AnswerCloses(true);
  try {
    Open(setup);
    StartScreen();
    for (;;) {
      const std::string key = platform::PollKey();
      mouse::MouseUpdate();
      HandleMouse();
      if (platform::TakeCloseRequest()) HandleClose();
      if (!key.empty()) HandleKey(key);
      if (state.dirty) Redraw();
      // A question that no input can answer any more ends the run, as a wait for a key
      // does, with the question on the screen.
      if (key.empty() && state.prompt != Prompt::kNone && !platform::InputCanCome())
        platform::EndSession();
      Pace();
    }
  } catch (platform::ProgramEnd& end) {
    if (!KeepUnsavedChanges() && end.exit_code == 0) end.exit_code = 1;
    throw;
  } catch (...) {
    KeepUnsavedChanges();
    throw;
  }
}

int16_t Cell(int16_t row, int16_t column) { return state.field.Code(row, column); }
int16_t Pen() { return state.pen; }
bool Modified() {
  return !SameField(state.field.Codes(), state.saved) || state.tail != state.saved_tail;
}
const std::string& Message() { return state.message; }
size_t UndoSteps() { return state.field.UndoSteps(); }
size_t RedoSteps() { return state.field.RedoSteps(); }

}  // namespace editor
