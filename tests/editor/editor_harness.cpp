/*
 * Runs the editor on a scripted headless host and helps tests judge the result against the game's
 * own drawing of a level. RunEditor and GameField both reset the shared machine, graphics,
 * readers, game and editor, so whatever a test wants from one run's machine must be read before it
 * calls either again. GameField's pixels, 312 to a row, are what FieldDifferences takes as `game`.
 */
#include "tests/editor/editor_harness.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "core/core.h"
#include "editor/editor.h"
#include "editor/level_file.h"
#include "game/game.h"
#include "host/session_host.h"
#include "imaging/imaging.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/vbe.h"
#include "svga/svga.h"

namespace editor_test {

namespace fs = std::filesystem;

EditorRun RunEditor(const std::string& path, const std::string& script, uint32_t ticks,
                    bool fresh, const std::string& program) {
  // Recovery files 1 to 20 of an earlier run go first; one that doesn't exist is no error.
  if (fresh) {
    std::error_code ignored;
    for (int n = 1; n <= 20; ++n) fs::remove(editor::RecoveryName(path, n), ignored);
  }
  host::SessionOptions options;
  std::string error;
  if (!host::ParseScript(script, options.script, error)) throw std::runtime_error(error);
  options.tick_limit = ticks;
  host::HeadlessHost host(std::move(options));
  platform::SetHost(&host);
  platform::ResetMachine(platform::SvgaProfile());
  svga::ResetGraphics();
  imaging::ResetReaders();
  game::ResetGame();
  editor::ResetEditor();
  EditorRun run;
  try {
    editor::EditorSetup setup;
    setup.program = program;
    editor::EditorStart(path, fs::path(path).filename().string(), setup);
  } catch (const platform::ProgramEnd&) {
    run.ended = true;
  }
  run.polls = platform::PollCount();
  run.text_mode = platform::Display().text_mode;
  // The host is a local of this function, so the platform must drop its pointer before the return.
  platform::SetHost(nullptr);
  return run;
}

std::vector<int16_t> AllNumbers(const std::string& path) {
  std::vector<int16_t> numbers;
  const int16_t file = platform::FreeFile();
  platform::OpenForInput(path, file);
  try {
    // Ends only by an exception: reading past the end is the normal finish, and other errors go on
    // to the caller.
    for (;;) numbers.push_back(platform::InputInteger(file));
  } catch (const platform::RunErrorRaised& raised) {
    if (raised.error != platform::RunError::kInputPastEnd) throw;
  }
  platform::CloseFile(file);
  return numbers;
}

std::vector<uint8_t> GameField(const std::string& path) {
  platform::SetHost(nullptr);
  platform::ResetMachine(platform::SvgaProfile());
  svga::ResetGraphics();
  imaging::ResetReaders();
  game::ResetGame();
  editor::ResetEditor();
  core::SetTransparentColor(0);
  int16_t depth = 8;
  svga::SetMode320x200(depth);
  core::ClearScreen(0);
  game::LoadArtwork();
  game::LoadLevel(path);
  core::ClearScreen(0);
  game::DrawField();
  std::vector<uint8_t> pixels;
  for (int16_t y = 0; y < 150; ++y)
    for (int16_t x = 0; x < 312; ++x) pixels.push_back(static_cast<uint8_t>(core::GetPixel(x, y)));
  return pixels;
}

bool GridDot(int x, int y) { return (y % 10 == 0 && x % 2 == 0) || (x % 24 == 0 && y % 2 == 0); }

// In a cell the game leaves black, a grid dot counts in `grid` if lit and never as a difference;
// all other pixels must match exactly.
int FieldDifferences(const std::vector<uint8_t>& shown, const std::vector<uint8_t>& game,
                     int& grid) {
  int differ = 0;
  grid = 0;
  for (int y = 0; y < 150; ++y) {
    for (int x = 0; x < 312; ++x) {
      const size_t i = static_cast<size_t>(y) * 312 + static_cast<size_t>(x);
      // An empty cell is black all over in the game's drawing.
      bool empty = true;
      // Scans the whole 24 x 10 cell around the pixel: x 50, y 37 gives columns 48 to 71, rows 30
      // to 39.
      for (int cy = y - y % 10; cy < y - y % 10 + 10 && empty; ++cy)
        for (int cx = x - x % 24; cx < x - x % 24 + 24 && empty; ++cx)
          empty = game[static_cast<size_t>(cy) * 312 + static_cast<size_t>(cx)] == 0;
      if (empty && GridDot(x, y)) {
        grid += shown[i] != 0;
      } else {
        differ += shown[i] != game[i];
      }
    }
  }
  return differ;
}

std::string LevelLines(const std::vector<int16_t>& cells) {
  std::string text;
  for (size_t i = 0; i < cells.size(); ++i) {
    text += std::to_string(cells[i]);
    // Thirteen cells make a line; a last row cut short ends in a comma without a newline.
    text += (i + 1) % 13 == 0 ? "\n" : ",";
  }
  return text;
}

}  // namespace editor_test
