// The level editor. It runs on the emulated PC like the game: the game's mode, the game's
// artwork and the game's own drawing of the field, so what it shows is what the game plays.
// It draws on page 0, which it also shows, and redraws the whole screen only when something
// changed; the mouse module's arrow is the pointer.

#include "editor/editor.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <vector>

#include "core/core.h"
#include "editor/level_file.h"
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

// One cell changed by an edit.
struct Change {
  int16_t cell;    // row * 13 + column
  int16_t before;  // its code before the edit
  int16_t after;   // and after
};

// One step of undo: a paint stroke, an erase stroke or a clear.
using Step = std::vector<Change>;

enum class Prompt : uint8_t { kNone, kClear, kQuit };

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
constexpr int16_t kFieldRight = 311;
constexpr int16_t kFieldBottom = 149;
constexpr int16_t kMessageY = 153;
constexpr int16_t kInfoY = 177;
constexpr int16_t kStripY = 190;
constexpr int16_t kSlotWidth = 34;
constexpr int16_t kSlotLeft = 1;
constexpr int16_t kNameX = kSlotLeft + kChoiceCount * kSlotWidth + 1;
constexpr size_t kLineChars = 39;  // 8 x 8 characters across the field

// The time between two looks at the keyboard and the mouse.
constexpr uint64_t kLoopMicros = 10000;

// The colours of the editor's own drawing, looked up in the palette of the artwork.
struct Colours {
  int32_t text;    // messages and the pointer's cell
  int32_t select;  // the mark of the selected code
  int32_t mark;    // the frame of a cell whose code the game draws empty
  int32_t dim;     // the eraser in the strip
};

struct EditorState {
  std::string path;                 // the level file
  std::string shown;                // its name on the screen and the terminal
  int16_t cells[kRows][kColumns];   // the field being edited
  int16_t saved[kRows][kColumns];   // the field as the file holds it
  std::string tail;                 // what follows the field in the file
  int16_t pen;                      // the code the left button places
  std::vector<Step> history;        // steps done, oldest first, then steps undone
  size_t done;                      // steps of history that are done
  Step stroke;                      // the changes of the stroke under way
  bool stroking;                    // a button is held
  int16_t last_row, last_column;    // the stroke's last cell; -1 off the field
  int16_t hover_row, hover_column;  // the cell under the pointer; -1 for none
  Prompt prompt;                    // the question waiting for its key
  std::string message;              // the line above the strip; the keys when empty
  bool dirty;                       // the screen needs drawing
  bool clock_started;               // the loop's pace has a deadline
  uint64_t deadline;                // when the loop may look again
  Colours colours;                  // the editor's own colours in the artwork's palette
};

EditorState state;

void Report(const std::string& line) { std::cerr << "kardo-edit: " << line << std::endl; }

int16_t& CellAt(int16_t index) { return state.cells[index / kColumns][index % kColumns]; }

bool SameField(const int16_t (&a)[kRows][kColumns], const int16_t (&b)[kRows][kColumns]) {
  return std::memcmp(a, b, sizeof a) == 0;
}

void Say(const std::string& message) {
  state.message = message;
  state.dirty = true;
}

// ----- Editing ------------------------------------------------------------------------

void Record(Step step) {
  if (step.empty()) return;
  state.history.resize(state.done);
  state.history.push_back(std::move(step));
  if (state.history.size() > kUndoLimit) state.history.erase(state.history.begin());
  state.done = state.history.size();
}

// Sets one cell within the stroke under way.
void Paint(int16_t row, int16_t column, int16_t code) {
  const int16_t index = static_cast<int16_t>(row * kColumns + column);
  int16_t& cell = CellAt(index);
  if (cell == code) return;
  state.stroke.push_back({index, cell, code});
  cell = code;
  state.dirty = true;
}

// Paints every cell on the way from the stroke's last cell to (row, column), so that a
// quick stroke leaves no gaps.
void PaintTo(int16_t row, int16_t column, int16_t code) {
  if (state.last_row < 0) {
    Paint(row, column, code);
  } else {
    int r = state.last_row, c = state.last_column;
    const int dr = std::abs(row - r), dc = std::abs(column - c);
    const int sr = row > r ? 1 : -1, sc = column > c ? 1 : -1;
    int error = dc - dr;
    for (;;) {
      Paint(static_cast<int16_t>(r), static_cast<int16_t>(c), code);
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
  state.last_row = row;
  state.last_column = column;
}

void EndStroke() {
  state.stroking = false;
  state.last_row = state.last_column = -1;
  Record(std::move(state.stroke));
  state.stroke.clear();
}

void Undo() {
  if (state.done == 0) {
    Say("nothing to undo");
    return;
  }
  const Step& step = state.history[--state.done];
  for (auto it = step.rbegin(); it != step.rend(); ++it) CellAt(it->cell) = it->before;
  state.dirty = true;
}

void Redo() {
  if (state.done == state.history.size()) {
    Say("nothing to redo");
    return;
  }
  const Step& step = state.history[state.done++];
  for (const Change& change : step) CellAt(change.cell) = change.after;
  state.dirty = true;
}

void ClearField() {
  for (int16_t r = 0; r < kRows; ++r)
    for (int16_t c = 0; c < kColumns; ++c) Paint(r, c, 0);
  EndStroke();
  Say("the field is cleared; u brings it back");
}

// ----- Files --------------------------------------------------------------------------

void Open() {
  const LevelFile level = ReadLevelFile(state.path, state.shown);
  std::memcpy(state.cells, level.cells, sizeof state.cells);
  std::memcpy(state.saved, level.cells, sizeof state.saved);
  state.tail = level.tail;
  if (!level.problem.empty()) {
    Say(level.problem);
    Report(level.problem);
  } else if (!level.exists) {
    Say(state.shown + " is new: s saves it");
  }
}

bool Save() {
  std::string error;
  if (!SaveLevelFile(state.path, LevelText(state.cells, state.tail), error)) {
    Say("not saved: " + error);
    Report("cannot save " + state.path + ": " + error);
    return false;
  }
  std::memcpy(state.saved, state.cells, sizeof state.saved);
  Say("saved " + state.shown);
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
    const int r = platform::InPort(platform::kDacData), g = platform::InPort(platform::kDacData), b = platform::InPort(platform::kDacData);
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

void DrawCells() {
  game::GameState& game_state = game::State();
  for (int16_t r = 0; r < kRows; ++r)
    for (int16_t c = 0; c < kColumns; ++c) game_state.Grid[r][c] = state.cells[r][c];
  game::DrawField();
  // A code that the game reads but draws as an empty cell gets a frame, so that it is
  // neither lost from sight nor taken for a brick.
  for (int16_t r = 0; r < kRows; ++r) {
    for (int16_t c = 0; c < kColumns; ++c) {
      const int16_t code = state.cells[r][c];
      if (code == 0 || game::HasBrickSprite(code)) continue;
      const int16_t x = static_cast<int16_t>(24 * c), y = static_cast<int16_t>(10 * r);
      core::DrawBox(static_cast<int16_t>(x + 2), static_cast<int16_t>(y + 2),
                    static_cast<int16_t>(x + 21), static_cast<int16_t>(y + 7), state.colours.mark);
    }
  }
}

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
      // The eraser: an empty cell, crossed out.
      const int16_t right = static_cast<int16_t>(swatch + 23), bottom = kStripY + 9;
      core::DrawBox(swatch, kStripY, right, bottom, colours.dim);
      core::DrawLine(swatch, kStripY, right, bottom, colours.dim, -1);
      core::DrawLine(swatch, bottom, right, kStripY, colours.dim, -1);
    } else {
      game::DrawBrick(swatch, kStripY, kChoices[i].code);
    }
  }
  // The file's name, with a star while there are unsaved changes.
  std::string name = std::filesystem::path(state.shown).filename().string();
  if (name.size() > 8) name = name.substr(0, 7) + "~";
  if (Modified()) name += "*";
  Print(kNameX, static_cast<int16_t>(kStripY + 1), name, colours.text);
}

void Redraw() {
  mouse::MouseHide();
  core::ClearScreen(0);
  DrawCells();
  game::DrawSideBar();
  switch (state.prompt) {
    case Prompt::kClear:
      PrintMessage("clear the whole field? y clears it, any other key keeps it");
      break;
    case Prompt::kQuit:
      PrintMessage("unsaved changes: s saves and quits, q quits anyway, other keys go back");
      break;
    case Prompt::kNone:
      PrintMessage(state.message.empty() ? "keys: 1-4 r g 0 u y c t s q" : state.message);
      break;
  }
  if (state.hover_row >= 0) {
    const int16_t code = state.cells[state.hover_row][state.hover_column];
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

// The level as it stands, in a file of its own that the game reads as lv1.txt; gone again
// however the play ends.
class PlayFile {
 public:
  bool Create(std::string& error) {
    std::error_code failure;
    std::filesystem::path folder = std::filesystem::temp_directory_path(failure);
    if (failure) folder = "/tmp";
    std::string pattern = (folder / "kardo-edit-play-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
      error = std::strerror(errno);
      return false;
    }
    path_ = name.data();
    const std::string text = LevelText(state.cells, "");
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    const int write_error = errno;
    if (::close(fd) != 0 || !written) {
      error = std::strerror(written ? errno : write_error);
      return false;
    }
    platform::MapFileName("lv1.txt", path_);
    return true;
  }
  ~PlayFile() {
    if (path_.empty()) return;
    platform::MapFileName("lv1.txt", "");
    ::unlink(path_.c_str());
  }

 private:
  std::string path_;
};

void PlayGame() {
  game::ResetGame();
  game::GameStart();
}

void TestPlay() {
  EndStroke();
  {
    PlayFile file;
    std::string error;
    if (!file.Create(error)) {
      Say("cannot test-play: " + error);
      Report("cannot write the level for the test-play: " + error);
      return;
    }
    mouse::MouseHide();
    platform::RunNested(&PlayGame);
  }
  StartScreen();
}

// ----- Input --------------------------------------------------------------------------

[[noreturn]] void Quit() {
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

void HandleMouse() {
  const int16_t x = mouse::MouseX(), y = mouse::MouseY();
  const int16_t buttons = mouse::MouseButtons();
  const bool on_field = x >= 0 && x <= kFieldRight && y >= 0 && y <= kFieldBottom;
  const int16_t row = on_field ? static_cast<int16_t>(y / 10) : -1;
  const int16_t column = on_field ? static_cast<int16_t>(x / 24) : -1;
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
    PaintTo(row, column, right ? 0 : state.pen);
  } else {
    state.last_row = state.last_column = -1;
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
  state.last_row = state.last_column = -1;
  state.hover_row = state.hover_column = -1;
  state.colours = {15, 14, 13, 7};
}

void EditorStart(const std::string& path, const std::string& shown) {
  state.path = path;
  state.shown = shown;
  Open();
  StartScreen();
  for (;;) {
    const std::string key = platform::PollKey();
    mouse::MouseUpdate();
    HandleMouse();
    if (!key.empty()) HandleKey(key);
    if (state.dirty) Redraw();
    Pace();
  }
}

int16_t Cell(int16_t row, int16_t column) { return state.cells[row][column]; }
int16_t Pen() { return state.pen; }
bool Modified() { return !SameField(state.cells, state.saved); }
const std::string& Message() { return state.message; }
size_t UndoSteps() { return state.done; }
size_t RedoSteps() { return state.history.size() - state.done; }

}  // namespace editor
