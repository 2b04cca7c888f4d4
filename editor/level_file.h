// Level files as the editor reads and writes them: read by the game's own rules, written as
// 15 lines of 13 numbers, with whatever followed the field kept as it was.
#pragma once

#include <cstdint>
#include <string>

namespace editor {

constexpr int16_t kRows = 15;
constexpr int16_t kColumns = 13;
constexpr int16_t kCells = kRows * kColumns;

// A level as read from its file.
struct LevelFile {
  int16_t cells[kRows][kColumns] = {};  // the codes, [row][column]; 0 where nothing was read
  int16_t count = 0;                    // numbers read into the field, 0..195
  std::string tail;                     // the bytes after the 195th number, as they were
  bool exists = false;                  // the file was there
  std::string problem;                  // what was wrong with it; empty when nothing was
};

// Reads the file at `path` through the emulated PC's numbered files, number by number as
// the game does. A missing file gives an empty field and no problem; a file that cannot be
// read, is not a file, is short or holds a number outside -32768..32767 gives the cells read
// before the fault and says what was wrong, naming the file as `shown`.
LevelFile ReadLevelFile(const std::string& path, const std::string& shown);

// The text of a level: 15 lines of 13 numbers separated by commas, then the tail as it was.
// The tail goes on a line of its own (a line break is added in front unless it starts with
// one), and a level without a tail ends with a line break.
std::string LevelText(const int16_t (&cells)[kRows][kColumns], const std::string& tail);

// Writes `text` to a new file beside `path` and renames it over `path`, so that a failed
// write never leaves a half-written level: on failure the old file is as it was and
// `error` says why. A symbolic link is followed: the file it points to is replaced.
bool SaveLevelFile(const std::string& path, const std::string& text, std::string& error);

}  // namespace editor
