// KARDO: the brick-breaking game. All of its state lives in one module-wide record that is
// set up once at start-up; the frame loop then draws every frame from scratch on one of
// pages 1 to 4 and moves the ball one step per frame, finding obstacles by reading the
// colours of the page it is drawing.

#include "game/game.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

#include "core/core.h"
#include "imaging/imaging.h"
#include "mouse/mouse.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/timer.h"
#include "svga/svga.h"

namespace game {
namespace {

// Storage for one sprite record of a w x h rectangle in the 8-bit mode that the game
// always sets: the two header words, then one byte per pixel.
template <int W, int H>
struct SpriteBuffer {
  alignas(4) uint8_t bytes[4 + W * H];
};

// The twelve sprites, cut once from the artwork and never changed.
struct Sprites {
  SpriteBuffer<321, 21> Scorebar;  // status bar, drawn at (0, 190)
  SpriteBuffer<9, 201> Titlebar;   // side bar, drawn at (312, 0)
  SpriteBuffer<61, 5> Paddle1;     // wide paddle
  SpriteBuffer<40, 5> Paddle2;     // medium paddle
  SpriteBuffer<20, 5> Paddle3;     // narrow paddle
  SpriteBuffer<3, 3> Ball;         // the ball
  SpriteBuffer<24, 10> Brick1;     // brick code 1
  SpriteBuffer<24, 10> Brick2;     // brick code 2
  SpriteBuffer<24, 10> Brick3;     // brick code 3
  SpriteBuffer<24, 10> Brick4;     // brick code 4
  SpriteBuffer<24, 10> Capsule1;   // brick code 101 and capsules of Kind 1
  SpriteBuffer<24, 10> Capsule2;   // brick code 102 and capsules of Kind 2
};

// The whole module.
struct Kardo {
  GameState state;             // the game's variables
  Sprites sprites;             // the sprites, zeroed until the artwork is cut
  LoopPace pace;               // the frames' pace
  void (*observer)();          // called after every frame of play; survives resets
};

Kardo kardo;

// The addresses that a fatal level error reports, one per failing statement.
constexpr uint32_t kOpenLevelAddress = 0x0001'00A4;
constexpr uint32_t kReadLevelAddress = 0x0001'00D9;

// Where a paddle may stand: the pointer's lower and upper limit and the drawing offset.
struct PaddleLimits {
  int16_t low, high, offset;
};
constexpr PaddleLimits kPaddleLimits[4] = {{0, 0, 0}, {30, 282, 30}, {20, 292, 20}, {10, 302, 10}};

constexpr int16_t kPaddleTop = 180;
constexpr int16_t kBallStartY = 179;
constexpr int16_t kSlots = 10;
constexpr int32_t kSpeedStep = 10000;
constexpr int32_t kSpeedMax = 200000;

// Decimal text as the original printed numbers: non-negative values get a leading blank
// where a sign would stand.
std::string NumberText(int32_t value) {
  std::string digits = std::to_string(value);
  return value >= 0 ? " " + digits : digits;
}

// Real to nearest integer, halves to even, as the original's conversion rounded.
int16_t Nearest(float value) { return static_cast<int16_t>(std::lrintf(value)); }

bool Solid(int16_t x, int16_t y) { return core::GetPixel(x, y) != 0; }

void Draw(int16_t x, int16_t y, const void* sprite) { svga::DrawSprite(x, y, sprite); }

void Capture(int16_t x1, int16_t y1, int16_t x2, int16_t y2, void* sprite) {
  svga::CaptureSprite(x1, y1, x2, y2, sprite);
}

void LoadPicture(const char* file) {
  std::string name = file;
  const int16_t origin = 0;
  imaging::LoadBmp(name, origin, origin);
}

void ClearCapsules() {
  GameState& s = kardo.state;
  for (int16_t i = 1; i <= s.CapsuleCount && i <= kSlots; ++i) s.Capsules[i].Active = 0;
}

// Keeps each frame, play or pause, to the period that Speed gives.
void PaceFrame() { KeepPace(kardo.pace, FramePeriodMicros()); }

// The signs of a direction and back.
struct Signs {
  int16_t sx, sy;
};
Signs SignsOf(int16_t dir) {
  switch (dir) {
    case 1: return {1, 1};
    case 2: return {-1, 1};
    case 3: return {1, -1};
    default: return {-1, -1};
  }
}
int16_t DirectionOf(int16_t sx, int16_t sy) {
  if (sy > 0) return sx > 0 ? 1 : 2;
  return sx > 0 ? 3 : 4;
}

enum class Probe { kDiagonal, kSide, kVertical };

bool ProbeHits(Probe probe, Signs d) {
  const GameState& s = kardo.state;
  switch (probe) {
    case Probe::kDiagonal: return Solid(s.BallX + 2 * d.sx, s.BallY + 2 * d.sy);
    case Probe::kSide: return Solid(s.BallX + 2 * d.sx, s.BallY);
    case Probe::kVertical: return Solid(s.BallX, s.BallY + 2 * d.sy);
  }
  return false;
}

// The ball turns at the obstacle that `probe` found. It is shifted five pixels into the
// obstacle while the brick is looked up; the shift is undone by adding the opposite
// amount to whatever HitBrick left, so HitBrick's clamp to 1 survives the undo.
void Bounce(Probe probe, Signs d) {
  GameState& s = kardo.state;
  switch (probe) {
    case Probe::kSide:
      s.BallX += 5 * d.sx;
      HitBrick();
      s.BallX -= 5 * d.sx;
      d.sx = -d.sx;
      s.BallX += d.sx;
      s.BallY += d.sy;
      break;
    case Probe::kVertical:
      s.BallY += 5 * d.sy;
      HitBrick();
      s.BallY -= 5 * d.sy;
      d.sy = -d.sy;
      s.BallX += d.sx;
      s.BallY += d.sy;
      break;
    case Probe::kDiagonal:
      s.BallX += 5 * d.sx;
      s.BallY += 5 * d.sy;
      HitBrick();
      s.BallX -= 5 * d.sx;
      s.BallY -= 5 * d.sy;
      d.sx = -d.sx;
      d.sy = -d.sy;
      break;
  }
  s.BallDir = DirectionOf(d.sx, d.sy);
}

// The part of a step that all four directions share: the diagonal probe and free move,
// then the three probes in the direction's order. Only a ball moving down-left goes on
// probing after a free move, so it can move and bounce in the same step.
void MoveBall(int16_t dir) {
  GameState& s = kardo.state;
  const Signs d = SignsOf(dir);
  bool moved = false;
  if (!ProbeHits(Probe::kDiagonal, d)) {
    s.BallX += d.sx * s.BallDX;
    s.BallY += d.sy * s.BallDY;
    moved = true;
  }
  if (moved && dir != 2) return;
  const Probe up_right[3] = {Probe::kVertical, Probe::kSide, Probe::kDiagonal};
  const Probe others[3] = {Probe::kSide, Probe::kVertical, Probe::kDiagonal};
  const Probe* order = dir == 3 ? up_right : others;
  for (int i = 0; i < 3; ++i) {
    if (ProbeHits(order[i], d)) {
      Bounce(order[i], d);
      return;
    }
  }
}

// Turns the next free slot, searched from NextSlot on, into a falling capsule. The table
// has ten slots and NextSlot only grows, so the search wraps from slot 10 back to slot 1;
// when all ten slots are falling, it gives up after one round and returns 0.
int16_t FindFreeSlot() {
  GameState& s = kardo.state;
  for (int16_t tries = 0; tries < kSlots; ++tries) {
    s.NextSlot = s.NextSlot >= kSlots ? 1 : static_cast<int16_t>(s.NextSlot + 1);
    if (s.Capsules[s.NextSlot].Active != 1) return s.NextSlot;
  }
  return 0;
}

}  // namespace

GameState& State() { return kardo.state; }

void ResetGame() {
  void (*observer)() = kardo.observer;
  std::memset(&kardo, 0, sizeof kardo);
  kardo.observer = observer;
  GameState& s = kardo.state;
  s.CapsuleCount = kSlots;
  s.NextSlot = 0;
  s.BallsLeft = 200;
  s.BallX = 0;
  s.BallY = kBallStartY;
  s.BallDX = 1;
  s.BallDY = 1;
  s.BallDir = 3;
  s.PaddleSize = 2;
  s.Speed = 40000;
  s.ContinueFlag = 0;
  s.Page = 0;
}

void SetFrameObserver(void (*observer)()) { kardo.observer = observer; }

uint32_t FramePeriodMicros() {
  int32_t speed = kardo.state.Speed;
  if (speed < 0) speed = 0;
  if (speed > kSpeedMax) speed = kSpeedMax;
  return 1000u + static_cast<uint32_t>(speed) / 10u;
}

void KeepPace(LoopPace& pace, uint64_t period) {
  const uint64_t now = platform::NowMicros();
  if (!pace.clock_started) {
    pace.clock_started = true;
    pace.deadline = now;
  }
  pace.deadline += period;
  if (now >= pace.deadline + period) pace.deadline = now;
  platform::SleepUntilMicros(pace.deadline);
}

void LoadArtwork() {
  Sprites& sp = kardo.sprites;
  LoadPicture("scorebar.bmp");
  Capture(0, 0, 320, 20, sp.Scorebar.bytes);
  core::ClearScreen(0);
  LoadPicture("titbalk.bmp");
  Capture(0, 0, 8, 200, sp.Titlebar.bytes);
  core::ClearScreen(0);
  LoadPicture("underbar.bmp");
  Capture(0, 0, 60, 4, sp.Paddle1.bytes);
  Capture(0, 5, 39, 9, sp.Paddle2.bytes);
  Capture(0, 10, 19, 14, sp.Paddle3.bytes);
  core::ClearScreen(0);
  LoadPicture("bALL.bmp");
  Capture(0, 0, 2, 2, sp.Ball.bytes);
  core::ClearScreen(0);
  // Loaded last, so its palette is the one the whole game is shown in.
  LoadPicture("block.bmp");
  Capture(0, 0, 23, 9, sp.Brick1.bytes);
  Capture(0, 10, 23, 19, sp.Brick2.bytes);
  Capture(24, 0, 47, 9, sp.Brick3.bytes);
  Capture(24, 10, 47, 19, sp.Brick4.bytes);
  Capture(48, 0, 71, 9, sp.Capsule1.bytes);
  Capture(48, 10, 71, 19, sp.Capsule2.bytes);
  core::ClearScreen(0);
}

// A level error is not handled: it ends the program with the run-time error report, one
// address for the open and one for the read. An item that is not a whole decimal number
// counts by the number it starts with, rounded to the nearest integer (halves to even),
// and an item with no number at all reads as 0: "2.5" gives 2, "7x" gives 7, "abc" 0.
FieldRead ReadField(int16_t file, FieldCodes& codes) {
  FieldRead read;
  try {
    for (; read.count < kFieldRows * kFieldColumns; ++read.count)
      codes[read.count / kFieldColumns][read.count % kFieldColumns] = platform::InputInteger(file);
  } catch (const platform::RunErrorRaised& raised) {
    read.failed = true;
    read.error = raised.error;
  }
  return read;
}

void LoadLevel(const std::string& level) {
  GameState& s = kardo.state;
  const int16_t file = platform::FreeFile();
  try {
    platform::OpenForInput(level, file);
  } catch (const platform::RunErrorRaised& raised) {
    platform::ReportUnhandledError(raised.error, "KARDO", kOpenLevelAddress);
  }
  FieldCodes codes;
  const FieldRead read = ReadField(file, codes);
  // The cells read before a fault are in the field when the report ends the program.
  for (int16_t n = 0; n < read.count; ++n)
    s.Grid[n / kFieldColumns][n % kFieldColumns] = codes[n / kFieldColumns][n % kFieldColumns];
  if (read.failed) platform::ReportUnhandledError(read.error, "KARDO", kReadLevelAddress);
  platform::CloseFile(file);
}

namespace {
// The sprite that a brick code is drawn with, or none for a code drawn as an empty cell.
const void* BrickSprite(int16_t code) {
  const Sprites& sp = kardo.sprites;
  switch (code) {
    case 1: return sp.Brick1.bytes;
    case 2: return sp.Brick2.bytes;
    case 3: return sp.Brick3.bytes;
    case 4: return sp.Brick4.bytes;
    case 101: return sp.Capsule1.bytes;
    case 102: return sp.Capsule2.bytes;
    default: return nullptr;
  }
}
}  // namespace

bool HasBrickSprite(int16_t code) { return BrickSprite(code) != nullptr; }

void DrawBrick(int16_t x, int16_t y, int16_t code) {
  const void* sprite = BrickSprite(code);
  if (sprite != nullptr) Draw(x, y, sprite);
}

void DrawSideBar() { Draw(312, 0, kardo.sprites.Titlebar.bytes); }

namespace {

// The 195 cells of a field whose row r starts at codes[r * stride], column by column as the
// original drew them. On a page that ClearScreen(0) has just made black the boxes of the
// empty cells change no pixel: a box covers its cell, which nothing has drawn on yet, and
// the first column and row of the cells to its right and below, which are drawn later (or
// are still black, or belong to the side bar, drawn later too). There they are left out,
// and with them the bank changes they would cost.
void DrawCells(const int16_t* codes, int16_t stride, bool page_just_cleared) {
  for (int16_t c = 0; c < kFieldColumns; ++c) {
    for (int16_t r = 0; r < kFieldRows; ++r) {
      const int16_t x = static_cast<int16_t>(kCellWidth * c);
      const int16_t y = static_cast<int16_t>(kCellHeight * r);
      const void* sprite = BrickSprite(codes[r * stride + c]);
      if (sprite != nullptr) {
        Draw(x, y, sprite);
      } else if (!page_just_cleared) {
        // One pixel wider and higher than the cell, as the original drew it; later
        // cells paint over the extra row and column.
        core::FillBox(x, y, static_cast<int16_t>(x + kCellWidth),
                      static_cast<int16_t>(y + kCellHeight), 0);
      }
    }
  }
}

// The game's own field.
void DrawGrid(bool page_just_cleared) {
  const GameState& s = kardo.state;
  DrawCells(&s.Grid[0][0], static_cast<int16_t>(std::size(s.Grid[0])), page_just_cleared);
}

// ClearScreen(0) and the field after it, as a frame and the pause screen draw them.
void ClearAndDrawField() {
  core::ClearScreen(0);
  DrawGrid(true);
}

}  // namespace

void DrawField() { DrawGrid(false); }

void DrawField(const FieldCodes& codes) { DrawCells(&codes[0][0], kFieldColumns, false); }

void HitBrick() {
  GameState& s = kardo.state;
  if (s.BallX < 1) s.BallX = 1;
  if (s.BallY < 1) s.BallY = 1;
  const int16_t c = static_cast<int16_t>(s.BallX / kCellWidth);
  const int16_t r = static_cast<int16_t>(s.BallY / kCellHeight);
  // A ball inside the screen reaches at most column 13 and row 19, which hold 0; a
  // position beyond the table (only a state set from outside) finds no brick.
  if (c > 20 || r > 20) return;
  int16_t& cell = s.Grid[r][c];
  if (cell == 1) {
    cell = 2;
  } else if (cell == 2) {
    cell = 3;
  } else if (cell == 3) {
    cell = 4;
  } else if (cell == 4) {
    cell = 0;
  }
  if (cell <= 100) return;
  // Codes above 102 also run the search and move NextSlot on, but release nothing.
  const int16_t slot = FindFreeSlot();
  if (slot == 0) return;  // every slot falling: the capsule brick stays for a later hit
  if (cell == 101 || cell == 102) {
    Capsule& cap = s.Capsules[slot];
    cap.X = static_cast<int16_t>(kCellWidth * c);
    cap.Y = static_cast<float>(kCellHeight * r);
    cap.Kind = cell == 101 ? 1 : 2;
    cap.Active = 1;
    cell = 0;
  }
}

namespace {
// The ball is lost: one ball less, the pause screen until space, then the ball waits on
// the paddle and leaves in direction NewDir.
void LoseBall(const int16_t& NewDir) {
  GameState& s = kardo.state;
  s.BallsLeft = static_cast<int16_t>(s.BallsLeft - 1);
  do {
    PauseScreen();
  } while (s.ContinueFlag != 1);
  s.ContinueFlag = 0;
  // The pause screen leaves page 4 active; the frame goes on drawing there, as it did.
  mouse::MouseUpdate();
  s.BallX = mouse::MouseX();
  s.BallY = kBallStartY;
  s.BallDir = NewDir;
}
}  // namespace

void StepDownRight() {
  GameState& s = kardo.state;
  MoveBall(1);
  if (s.BallY > 185) LoseBall(4);
  if (s.BallX > 319) s.BallDir = 2;  // BallX stays: the next step moves it back
}

void StepDownLeft() {
  GameState& s = kardo.state;
  MoveBall(2);
  if (s.BallY > 185) LoseBall(3);
  if (s.BallX < 2) s.BallDir = 1;  // BallX stays
}

void StepUpRight() {
  GameState& s = kardo.state;
  MoveBall(3);
  if (s.BallY < 1) {
    s.BallDir = 1;
    s.BallY = 1;
  }
  if (s.BallX > 319) {
    s.BallDir = 4;
    s.BallX = 319;
  }
}

void StepUpLeft() {
  GameState& s = kardo.state;
  MoveBall(4);
  if (s.BallY < 1) {
    s.BallDir = 2;
    s.BallY = 1;
  }
  if (s.BallX < 1) {
    s.BallDir = 3;
    s.BallX = 1;
  }
}

void DrawPaddleAndStatus() {
  const GameState& s = kardo.state;
  const Sprites& sp = kardo.sprites;
  core::FillBox(0, 190, 320, 200, 0);
  if (s.PaddleSize >= 1 && s.PaddleSize <= 3) {
    const PaddleLimits& lim = kPaddleLimits[s.PaddleSize];
    if (mouse::MouseX() < lim.low) mouse::MouseSetPosition(lim.low, mouse::MouseY());
    if (mouse::MouseX() > lim.high) mouse::MouseSetPosition(lim.high, mouse::MouseY());
    const void* paddle = s.PaddleSize == 1   ? static_cast<const void*>(sp.Paddle1.bytes)
                         : s.PaddleSize == 2 ? static_cast<const void*>(sp.Paddle2.bytes)
                                             : static_cast<const void*>(sp.Paddle3.bytes);
    Draw(static_cast<int16_t>(mouse::MouseX() - lim.offset), kPaddleTop, paddle);
  }
  Draw(0, 190, sp.Scorebar.bytes);
  DrawSideBar();
  svga::PrintAt(50, 192, NumberText(s.BallsLeft), 3, -1);
}

void UpdateCapsules() {
  GameState& s = kardo.state;
  const Sprites& sp = kardo.sprites;
  for (int16_t i = 1; i <= s.CapsuleCount && i <= kSlots; ++i) {
    Capsule& cap = s.Capsules[i];
    if (cap.Active != 1) continue;
    core::FillBox(cap.X, Nearest(cap.Y), static_cast<int16_t>(cap.X + 23), Nearest(cap.Y + 9.0f), 0);
    cap.Y = cap.Y + 0.4f;
    const int16_t bottom = Nearest(cap.Y + 9.0f);
    for (int16_t g = 0; g < 24; ++g) {
      if (core::GetPixel(static_cast<int16_t>(cap.X + g), bottom) == 0) continue;
      // Only the first non-black point counts; caught below the catch limit, it
      // changes the paddle, anywhere higher it just ends the capsule.
      if (cap.Active == 1 && cap.Y + 9.0f > 175.0f) {
        if (cap.Kind == 1 && s.PaddleSize != 3) ++s.PaddleSize;
        if (cap.Kind == 2 && s.PaddleSize != 1) --s.PaddleSize;
      }
      cap.Active = 0;
    }
    if (cap.Y > 180.0f) cap.Active = 0;
    if (cap.Active == 1) {
      Draw(cap.X, Nearest(cap.Y), cap.Kind == 1 ? sp.Capsule1.bytes : sp.Capsule2.bytes);
    }
  }
}

namespace {
// The speed keys "4", "6" and "s", shared by play and the pause screen.
void SpeedKey(const char* key) {
  GameState& s = kardo.state;
  if (std::strcmp(key, "4") == 0) {
    s.Speed -= kSpeedStep;
    if (s.Speed < 0) s.Speed = 0;
  } else if (std::strcmp(key, "6") == 0) {
    s.Speed += kSpeedStep;
    if (s.Speed > kSpeedMax) s.Speed = kSpeedMax;
  } else if (std::strcmp(key, "s") == 0) {
    // The halt leaves the key that ends it in the buffer, so it acts as well.
    platform::WaitKey();
  }
}

// The keys of a frame of play: "q" ends the game, the speed keys act.
void PlayKeys() {
  const std::string key = platform::PollKey();
  if (key == "q") {
    mouse::MouseHide();
    svga::RestoreTextMode();
    platform::EndProgram();
  }
  if (key == "4" || key == "6" || key == "s") SpeedKey(key.c_str());
}
}  // namespace

void PauseScreen() {
  GameState& s = kardo.state;
  for (int16_t p = 1; p <= 4; ++p) {
    core::SetActivePage(p);
    ClearAndDrawField();
    svga::PrintAt(0, 0, "speed 4/6" + NumberText(s.Speed), 30, 0);
    s.BallX = mouse::MouseX();
    s.BallY = kBallStartY;
    DrawPaddleAndStatus();
    core::ShowPage(p);
    const std::string key = platform::PollKey();
    if (key == "q") {
      svga::RestoreTextMode();
      platform::EndProgram();
    } else if (key == "4" || key == "6" || key == "s") {
      SpeedKey(key.c_str());
    } else if (key == platform::key::kSpace) {
      s.ContinueFlag = 1;
    }
    // Drawn after the page is shown, as the original did.
    svga::PrintAt(70, 170, "press space to continue", 30, -1);
    s.PaddleSize = 2;
    ClearCapsules();
    PaceFrame();
  }
}

void PlayFrame() {
  GameState& s = kardo.state;
  const Sprites& sp = kardo.sprites;
  core::SetActivePage(s.Page);
  ClearAndDrawField();
  mouse::MouseUpdate();
  core::PutPixel(s.BallX, s.BallY, 0);
  DrawPaddleAndStatus();
  UpdateCapsules();
  PlayKeys();
  if (s.BallsLeft < 1) {
    svga::RestoreTextMode();
    platform::EndProgram();
  }
  switch (s.BallDir) {
    case 1: StepDownRight(); break;
    case 2: StepDownLeft(); break;
    case 3: StepUpRight(); break;
    case 4: StepUpLeft(); break;
    default: break;
  }
  Draw(s.BallX, s.BallY, sp.Ball.bytes);
  core::ShowPage(s.Page);
}

namespace {
// Frames of play over pages 1 to 4, each paced by Speed; never returns.
[[noreturn]] void FrameLoop() {
  GameState& s = kardo.state;
  for (;;) {
    for (int16_t page = 1; page <= 4; ++page) {
      s.Page = page;
      PlayFrame();
      if (kardo.observer != nullptr) kardo.observer();
      PaceFrame();
    }
  }
}
}  // namespace

void GameStart(const std::string& level) {
  GameState& s = kardo.state;
  core::SetTransparentColor(0);
  s.CapsuleCount = kSlots;
  ClearCapsules();
  int16_t depth = 8;
  svga::SetMode320x200(depth);
  core::ClearScreen(0);
  // The pointer is shown once so that its position is read from the driver, and hidden
  // for good: the game uses only its x.
  mouse::MouseShow();
  mouse::MouseHide();
  s.PaddleSize = 2;
  LoadArtwork();
  s.BallsLeft = 200;
  mouse::MouseUpdate();
  LoadLevel(level);
  s.BallX = mouse::MouseX();
  s.BallY = kBallStartY;
  s.BallDX = 1;
  s.BallDY = 1;
  s.ContinueFlag = 0;
  s.BallDir = 3;
  DrawField();
  s.Speed = 40000;
  do {
    PauseScreen();
  } while (s.ContinueFlag != 1);
  s.ContinueFlag = 0;
  FrameLoop();
}

}  // namespace game
