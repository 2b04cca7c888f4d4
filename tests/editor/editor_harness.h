// What the editor tests share: a scratch folder holding the game's artwork, an editor run
// in this process on the headless host with a script, and the game's own drawing of a level
// file to hold the editor's screen against.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace editor_test {

// A fresh temporary folder, made the current directory, with a copy of the game's files.
class Folder : public test_support::TempFolder {
 public:
  Folder() : TempFolder("kardo-editor", kEnter) { test_support::CopyGameFiles(path()); }
};

// How an editor run ended.
struct EditorRun {
  bool ended = false;     // through platform::ProgramEnd
  uint32_t polls = 0;     // keyboard polls made by then
  bool text_mode = true;  // the display was on the text screen at the end
};

// Resets the machine, runs the editor on `path` with the input script `script` (the
// format of --script) on the headless host until the program ends or `ticks` polls have
// been made. A `fresh` run first removes the recovery files that earlier runs left beside
// the level, so that none is offered. The editor's lines on the terminal start with
// `program`.
EditorRun RunEditor(const std::string& path, const std::string& script, uint32_t ticks = 2000,
                    bool fresh = true, const std::string& program = "kardo-edit");

// Every number of a text file read by the game's rules, up to its end.
std::vector<int16_t> AllNumbers(const std::string& path);

// The palette indexes that the game's DrawField gives for the level in `path`, as a
// 312 x 150 picture, row after row; the artwork comes from the current folder.
std::vector<uint8_t> GameField(const std::string& path);

// Whether the editor draws a dot of its faint grid at (x, y) of an empty cell: along the top
// and the left edge of each cell, every other pixel.
bool GridDot(int x, int y);

// The pixels of the editor's field (312 x 150 palette indexes, row after row) that differ
// from the game's drawing of the same level, leaving out the dots of the grid on cells the
// game leaves black; `grid` counts the grid dots that are drawn.
int FieldDifferences(const std::vector<uint8_t>& shown, const std::vector<uint8_t>& game,
                     int& grid);

// A script's line: `key` pressed at `tick`.
inline std::string KeyAt(int tick, const std::string& key) {
  return std::to_string(tick) + " key " + key + "\n";
}
// A script's lines: a left click on the cell at `row`, `column` of the field at `tick`,
// released at the next tick.
inline std::string ClickAt(int tick, int row, int column) {
  const std::string at = std::to_string(24 * column + 12) + " " + std::to_string(10 * row + 5);
  return std::to_string(tick) + " mouse " + at + " 1\n" + std::to_string(tick + 1) +
         " mouse " + at + " 0\n";
}

// A level file of 15 lines of 13 numbers separated by commas.
std::string LevelLines(const std::vector<int16_t>& cells);

}  // namespace editor_test
