#include "app/app_trace.h"

#include <cstdint>
#include <cstdio>

#include "game/game.h"
#include "platform/keyboard.h"
#include "platform/timer.h"

namespace app {
namespace {

struct TraceState {
  std::FILE* file = nullptr;  // the open trace, or none
};
TraceState trace;

void WriteFrame() {
  if (trace.file == nullptr) return;
  const game::GameState& state = game::State();
  int capsules = 0;
  for (int slot = 1; slot <= 10; ++slot)
    if (state.Capsules[slot].Active != 0) ++capsules;
  std::fprintf(trace.file, "%u,%llu,%d,%d,%d,%d,%d,%d,%ld,%d\n",
               static_cast<unsigned>(platform::PollCount()),
               static_cast<unsigned long long>(platform::NowMicros()), state.Page, state.BallX,
               state.BallY, state.BallDir, state.BallsLeft, state.PaddleSize,
               static_cast<long>(state.Speed), capsules);
}

}  // namespace

const char* TraceHeader() {
  return "tick,t_us,page,ball_x,ball_y,ball_dir,balls_left,paddle_size,speed,capsules";
}

bool OpenTrace(const std::string& path, std::string& error) {
  CloseTrace();
  trace.file = std::fopen(path.c_str(), "w");
  if (trace.file == nullptr) {
    error = "cannot create the trace " + path;
    return false;
  }
  std::fprintf(trace.file, "%s\n", TraceHeader());
  game::SetFrameObserver(WriteFrame);
  return true;
}

void CloseTrace() {
  if (trace.file == nullptr) return;
  game::SetFrameObserver(nullptr);
  std::fclose(trace.file);
  trace.file = nullptr;
}

}  // namespace app
