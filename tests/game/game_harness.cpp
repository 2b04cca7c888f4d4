/*
 * Drives the game from a script and records what it does. Keys, pointer moves and clock jumps wait
 * in a map ordered by poll number; they are delivered before keyboard polls, or early when the
 * program blocks for a key. A full run resets the machine, plays until the program ends and copies
 * the state after each frame through an observer. Unit tests instead get a prepared page, and
 * pictures decoded independently serve as expected values.
 */
#include "tests/game/game_harness.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "core/core.h"
#include "game/game.h"
#include "imaging/imaging.h"
#include "mouse/mouse.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/mouse_driver.h"
#include "platform/timer.h"
#include "svga/svga.h"

namespace kardo_test {

void ScriptHost::Key(uint32_t poll, const std::string& key) { script_[poll].keys.push_back(key); }

void ScriptHost::Mouse(uint32_t poll, int x) { script_[poll].mouse_x = x; }

void ScriptHost::Stall(uint32_t poll, uint64_t micros) { script_[poll].stall += micros; }

void ScriptHost::Deliver(Step& step) {
  for (const std::string& key : step.keys) platform::PushKey(key);
  step.keys.clear();
  // Zero is a valid pointer position, so only a negative value means that no move was scripted.
  if (step.mouse_x >= 0) platform::MouseMoveTo(step.mouse_x, 100, 0);
  step.mouse_x = -1;
  now += step.stall;
  step.stall = 0;
}

void ScriptHost::BeforePoll(uint32_t tick) {
  // The tick counts polls already made, so tick 0 precedes poll 1.
  const uint32_t poll = tick + 1;
  if (poll >= end_at_) {
    ended_by_host = true;
    platform::EndProgram();
  }
  while (!script_.empty() && script_.begin()->first <= poll) {
    Deliver(script_.begin()->second);
    script_.erase(script_.begin());
  }
  // Runs after the scripted steps, so a scripted key still waiting keeps the space out.
  if (space_when_idle_ && !platform::KeyPending()) platform::PushKey(" ");
}

bool ScriptHost::AwaitInput(uint32_t) {
  // A key wait takes the next scripted key at once, however far ahead it is stamped.
  while (!script_.empty()) {
    // Copied because the erase destroys the map's entry, and the key test must precede Deliver,
    // which empties the list. Steps without keys still move the pointer and clock on the way to
    // the next key.
    Step step = script_.begin()->second;
    script_.erase(script_.begin());
    const bool has_key = !step.keys.empty();
    Deliver(step);
    if (has_key) {
      now += awaited_micros;
      return true;
    }
  }
  if (space_when_idle_) {
    platform::PushKey(" ");
    return true;
  }
  return false;
}

namespace {

// Where the running game's frames go; the observer is a plain function.
struct Recorder {
  GameRun* run = nullptr;
  const std::function<void(size_t)>* on_frame = nullptr;
};
Recorder recorder;

void RecordFrame() {
  if (recorder.run == nullptr) return;
  Frame f;
  f.tick = platform::PollCount();
  f.micros = platform::NowMicros();
  f.state = game::State();
  f.capsules = 0;
  for (int i = 1; i <= 10; ++i) f.capsules += f.state.Capsules[i].Active == 1;
  // Stored before the callback runs, so the callback gets a count starting at 1, and its changes
  // to the game's state do not alter this frame's copy.
  recorder.run->frames.push_back(f);
  if (recorder.on_frame != nullptr && *recorder.on_frame) {
    (*recorder.on_frame)(recorder.run->frames.size());
  }
}

}  // namespace

GameRun PlayGame(ScriptHost& host, int mouse_x, const std::function<void(size_t)>& on_frame) {
  GameRun run;
  platform::SetHost(&host);
  platform::ResetMachine(platform::SvgaProfile());
  svga::ResetGraphics();
  imaging::ResetReaders();
  game::ResetGame();
  platform::MouseMoveTo(mouse_x, 100, 0);
  recorder.run = &run;
  recorder.on_frame = &on_frame;
  game::SetFrameObserver(&RecordFrame);
  try {
    game::GameStart();
  } catch (const platform::ProgramEnd& end) {
    run.ended = true;
    run.exit_code = end.exit_code;
    run.message = end.message;
    run.file = end.file;
  }
  game::SetFrameObserver(nullptr);
  // The recorder points at this call's local run and at the caller's callback, so both pointers
  // are dropped before returning.
  recorder = Recorder{};
  platform::SetHost(nullptr);
  return run;
}

// The host stays installed on return; the caller must detach it before the host is destroyed.
void PrepareGamePage(ScriptHost& host, int mouse_x) {
  platform::SetHost(&host);
  platform::ResetMachine(platform::SvgaProfile());
  svga::ResetGraphics();
  imaging::ResetReaders();
  game::ResetGame();
  platform::MouseMoveTo(mouse_x, 100, 0);
  core::SetTransparentColor(0);
  int16_t depth = 8;
  svga::SetMode320x200(depth);
  core::ClearScreen(0);
  game::LoadArtwork();
  // The pointer position is read from the driver when the cursor is first shown.
  mouse::MouseShow();
  mouse::MouseHide();
  core::SetActivePage(1);
  core::ClearScreen(0);
  game::GameState& s = game::State();
  s.BallX = mouse::MouseX();
}

std::vector<std::vector<uint8_t>> AssetRows(const std::string& name) {
  std::ifstream in(std::filesystem::path(KARDO_SOURCE_DIR) / "assets" / name, std::ios::binary);
  const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | b.at(at + 3) << 24);
  };
  if (b.size() < 54 || b[28] != 8) throw std::runtime_error(name + " is not an 8-bit BMP");
  const uint32_t offset = u32(10), width = u32(18), height = u32(22);
  // BMP rows are padded to a multiple of 4 bytes: a width of 70 gives 73 & ~3 = 72.
  const uint32_t stride = (width + 3) & ~3u;
  std::vector<std::vector<uint8_t>> rows(height, std::vector<uint8_t>(width));
  for (uint32_t y = 0; y < height; ++y) {
    // Rows are stored bottom first: with height 20, row 0 comes from stored row 19. A truncated
    // file makes at() throw.
    for (uint32_t x = 0; x < width; ++x) rows[y][x] = b.at(offset + (height - 1 - y) * stride + x);
  }
  return rows;
}

std::vector<std::vector<uint8_t>> BlockSheet() { return AssetRows("block.bmp"); }

int32_t Pixel(int x, int y) { return core::GetPixel(static_cast<int16_t>(x), static_cast<int16_t>(y)); }

}  // namespace kardo_test
