// KARDO, the brick-breaking game: its state, its start-up, the frame loop and the rest.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files.h"

namespace game {

// The brick field: 13 columns of cells 24 pixels wide and 15 rows of cells 10 pixels high,
// from the top left of the screen, so it spans x 0..311 and y 0..149. Cell (c, r) covers
// (24c, 10r) to (24c + 23, 10r + 9).
constexpr int16_t kFieldColumns = 13;
constexpr int16_t kFieldRows = 15;
constexpr int16_t kCellWidth = 24;
constexpr int16_t kCellHeight = 10;
constexpr int16_t kFieldRight = kFieldColumns * kCellWidth - 1;
constexpr int16_t kFieldBottom = kFieldRows * kCellHeight - 1;

// The codes of a field as a level lays them out, indexed [row][column].
using FieldCodes = int16_t[kFieldRows][kFieldColumns];

// One falling capsule.
struct Capsule {
  int16_t X;       // left edge, a multiple of 24
  float Y;         // top edge; grows by 0.4 per frame
  int16_t Kind;    // 1 narrows the paddle, 2 widens it
  int16_t Active;  // 1 while it falls
};

// The game's variables.
struct GameState {
  int16_t Grid[21][21];      // brick codes, indexed [row][column] (stored row after row)
  Capsule Capsules[11];      // slots 1..10; slot 0 is not used
  int16_t CapsuleCount;      // slots visited: 10
  int16_t NextSlot;          // position of the free-slot search, 0..10
  int16_t BallsLeft;         // balls in hand
  int16_t BallX, BallY;      // top-left pixel of the ball
  int16_t BallDX, BallDY;    // size of a free step: 1, 1
  int16_t BallDir;           // 1 down-right, 2 down-left, 3 up-right, 4 up-left
  int16_t PaddleSize;        // 1 wide, 2 medium, 3 narrow
  int32_t Speed;             // 0..200000; paces the frames
  int16_t ContinueFlag;      // 1 once space was pressed on the pause screen
  int16_t Page;              // page of the current frame, 1..4 (0 before play starts)
};

// The state, read by the hosts (trace) and read and set by tests.
GameState& State();
// Back to the state at program start (sprites and the frame clock too). The frame
// observer stays installed. Part of the game's program reset, after the graphics stack's.
void ResetGame();

// The level the game plays unless it is given another; found as DOS finds names, in any
// case.
inline constexpr const char* kLevelName = "lv1.txt";

// The program's entry, playing the level in the file `level`; never returns (the program
// ends through platform::EndProgram).
[[noreturn]] void GameStart(const std::string& level = kLevelName);
// One frame of play on page State().Page, without the observer and without pacing.
void PlayFrame();
void LoadArtwork();
// Reads the field from the file `level` into Grid. A file that cannot be opened or read, or
// that is short or holds a number outside -32768..32767, ends the program with the
// run-time error report, the cells before the fault read.
void LoadLevel(const std::string& level = kLevelName);

// How far a read of a level's field came.
struct FieldRead {
  int16_t count = 0;           // numbers read into the field, 0..195
  bool failed = false;         // a number could not be read (count is less than 195)
  platform::RunError error{};  // why, when it failed
};
// Reads the field's numbers from the text file open as `file`, row after row from the top
// left, as the game takes them (platform::InputInteger), until the field is full or a
// number cannot be read. The cells not read keep what they held; the file stands just
// behind the last number read.
FieldRead ReadField(int16_t file, FieldCodes& codes);
// Draws the game's own field, Grid.
void DrawField();
// Draws a field of codes on the active page exactly as the game draws its own.
void DrawField(const FieldCodes& codes);
// Whether the game draws a brick for the code (1 to 4, 101, 102); every other code is
// drawn as an empty cell.
bool HasBrickSprite(int16_t code);
// The brick of a code with its top-left corner at (x, y); nothing for a code without one.
void DrawBrick(int16_t x, int16_t y, int16_t code);
// The side bar along the right edge, as every frame draws it.
void DrawSideBar();
void StepDownRight();
void StepDownLeft();
void StepUpRight();
void StepUpLeft();
void HitBrick();
void DrawPaddleAndStatus();
void UpdateCapsules();
void PauseScreen();
// The frame period that Speed gives: 1 ms + Speed / 10 microseconds.
uint32_t FramePeriodMicros();

// Called after each frame of play has been shown (and before its pacing wait); the hosts
// write their trace line there. nullptr removes it.
void SetFrameObserver(void (*observer)());

// A loop kept to a period by deadlines on the machine's steady clock. Zeroed, it has not
// started: the first KeepPace starts it from now.
struct LoopPace {
  bool clock_started;  // false until the first paced turn
  uint64_t deadline;   // when the turn being paced may end, in clock microseconds
};

// Waits until one `period` after the last deadline, so that the work of a turn counts
// towards its period instead of being added to it: a turn late by less than two periods is
// caught up by the next turns. After a longer stall (a halt, a slow host) the clock starts
// afresh from now rather than running turns back to back to catch up.
void KeepPace(LoopPace& pace, uint64_t period);

}  // namespace game
