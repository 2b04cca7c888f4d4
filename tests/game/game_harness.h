// What the game tests share: a scripted host on virtual time, a temporary folder holding
// the game's files, a recorder of the frames of play, and a page set up for unit tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/game.h"
#include "platform/host.h"
#include "tests/support/fake_host.h"
#include "tests/support/temp_folder.h"

namespace kardo_test {

// Input stamped with keyboard poll numbers (the first poll is number 1), on a virtual
// clock that moves only when the program sleeps (or when a stall is scripted).
class ScriptHost : public test_support::FakeHost {
 public:
  // A key press delivered just before poll `poll`.
  void Key(uint32_t poll, const std::string& key);
  // The pointer moves to (x, 100) just before poll `poll`.
  void Mouse(uint32_t poll, int x);
  // The clock jumps `micros` ahead just before poll `poll`, as if the frame took long.
  void Stall(uint32_t poll, uint64_t micros);
  // Press space before every poll that has nothing else waiting (keeps play going
  // through every pause screen).
  void SpaceWhenIdle() { space_when_idle_ = true; }
  // The program is ended (as by a closed window) before poll `poll`.
  void EndAt(uint32_t poll) { end_at_ = poll; }

  void BeforePoll(uint32_t tick) override;
  bool AwaitInput(uint32_t tick) override;

  bool ended_by_host = false;      // the program was ended by EndAt
  uint64_t awaited_micros = 0;     // a key wait advances the clock by this much

 private:
  struct Step {
    std::vector<std::string> keys;
    int mouse_x = -1;
    uint64_t stall = 0;
  };
  void Deliver(Step& step);

  std::map<uint32_t, Step> script_;  // by poll number
  bool space_when_idle_ = false;
  uint32_t end_at_ = 200000;
};

// A fresh temporary folder, made the current directory, with a copy of the game's files.
class GameFolder : public test_support::TempFolder {
 public:
  explicit GameFolder(bool with_assets = true) : TempFolder("kardo-game", kEnter) {
    if (with_assets) test_support::CopyGameFiles(path());
  }
};

// The game state after one frame of play, as the frame observer saw it.
struct Frame {
  uint32_t tick;       // keyboard polls so far
  uint64_t micros;     // the virtual clock
  game::GameState state;
  int capsules;        // active capsule slots
};

// A game played from GameStart to its end.
struct GameRun {
  bool ended = false;  // ended through platform::ProgramEnd
  int exit_code = -1;
  std::string message;  // the fatal message the program ended on, if any
  std::string file;     // the file that message concerns
  std::vector<Frame> frames;
};

// Resets the machine (svga adapter), puts the pointer at (mouse_x, 100), installs the
// host, and runs the game in the current folder until the program ends. `on_frame` runs
// after each recorded frame and may change the state.
GameRun PlayGame(ScriptHost& host, int mouse_x,
                 const std::function<void(size_t frame)>& on_frame = nullptr);

// A machine with the game's mode set and its artwork cut, page 1 active and black, and a
// fresh game state (empty field, ball where GameStart puts it).
void PrepareGamePage(ScriptHost& host, int mouse_x);

// The palette indexes of an 8-bit picture of the assets folder, read here byte by byte
// rather than by the game's reader (row 0 at the top).
std::vector<std::vector<uint8_t>> AssetRows(const std::string& name);
// The 72 x 20 palette indexes of block.bmp.
std::vector<std::vector<uint8_t>> BlockSheet();

// The pixel at (x, y) of the active page.
int32_t Pixel(int x, int y);

}  // namespace kardo_test
