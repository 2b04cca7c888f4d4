// The level editor's session: its loop, the keys and the mouse. It runs on the emulated PC
// like the game: the game's mode, the game's artwork and the game's own drawing of the
// field, so what it shows is what the game plays. It redraws the whole screen only when
// something changed; the mouse module's arrow is the pointer.

#include "editor/editor.h"

#include "editor/edited_file.h"
#include "editor/field_edit.h"
#include "editor/test_play.h"
#include "editor/view.h"
#include "game/game.h"
#include "mouse/mouse.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "svga/svga.h"

namespace editor {
namespace {

// The time between two looks at the keyboard and the mouse.
constexpr uint64_t kLoopMicros = 10000;

struct EditorState {
  EditedFile file;                  // the level file, as opened and saved
  FieldEdit field;                  // the field being edited, with its undo history
  bool leaving;                     // the user chose to quit: nothing is to be kept
  int16_t pen;                      // the code the left button places
  bool stroking;                    // a button is held: a stroke is under way
  int16_t hover_row, hover_column;  // the cell under the pointer; -1 for none
  Prompt prompt;                    // the question waiting for its key
  std::string message;              // the line above the strip; the keys when empty
  bool dirty;                       // the screen needs drawing
  game::LoopPace pace;              // the loop's pace
  Colours colours;                  // the editor's own colours in the artwork's palette
};

EditorState state;

void Report(const std::string& line) { editor::Report(state.file, line); }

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

bool Save() {
  std::string message;
  const bool saved = SaveLevel(state.file, state.field, message);
  Say(message);
  return saved;
}

// The changes that would be lost at an end the user did not choose (a signal, the tick
// limit, input that ran out): written beside the level, never over it. False when they
// could not be.
bool KeepUnsavedChanges() {
  if (state.leaving || !Modified()) return true;
  if (state.stroking) EndStroke();
  return editor::KeepUnsavedChanges(state.file, state.field);
}

// ----- The screen ---------------------------------------------------------------------

// The game's mode, artwork and arrow, and the screen drawn again.
void ShowScreen() {
  state.colours = StartScreen();
  state.dirty = true;
}

void Redraw() {
  DrawScreen({state.field.Codes(), state.pen, state.hover_row, state.hover_column,
              state.stroking, state.prompt, state.message, state.file.shown, Modified(),
              state.colours});
  state.dirty = false;
}

void TestPlay() {
  EndStroke();
  std::string error;
  if (!PlayLevel(state.field.Codes(), error)) {
    Say("cannot test-play: " + error);
    Report("cannot write the level for the test-play: " + error);
    return;
  }
  ShowScreen();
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
    if (key == "r") {
      Say(TakeUpRecovery(state.file, state.field));
    } else if (key == "d") {
      Say(DeleteOffered(state.file));
      // The next older one waits for its own key.
      if (!state.file.offered.empty()) state.prompt = Prompt::kRecover;
    } else {
      Say(LeaveOffered(state.file));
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

}  // namespace

void ResetEditor() {
  state = EditorState{};
  state.pen = 1;
  state.hover_row = state.hover_column = -1;
  state.colours = kDefaultColours;
}

void EditorStart(const std::string& path, const std::string& shown, const EditorSetup& setup) {
  state.file.path = path;
  state.file.shown = shown;
  state.file.program = setup.program;
  SweepLeftovers(path);
  platform::AnswerCloses(true);
  try {
    Say(OpenLevel(state.file, state.field, setup));
    if (!state.file.offered.empty()) state.prompt = Prompt::kRecover;
    ShowScreen();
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
      // The host shows the screen while the loop waits.
      game::KeepPace(state.pace, kLoopMicros);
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
bool Modified() { return Modified(state.file, state.field); }
const std::string& Message() { return state.message; }
size_t UndoSteps() { return state.field.UndoSteps(); }
size_t RedoSteps() { return state.field.RedoSteps(); }

}  // namespace editor
