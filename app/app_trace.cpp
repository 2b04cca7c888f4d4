#include "app/app_trace.h"

#include <pthread.h>
#include <signal.h>

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>

#include "game/game.h"
#include "platform/keyboard.h"
#include "platform/timer.h"

namespace app {
namespace {

// The lines wait in the file's buffer, so that a headless run, thousands of frames a
// second, is not slowed by a write per frame; a helper thread flushes them this often in
// real time, so that a reader following the file (tail -f) sees the game as it goes, also
// while the game waits on the pause screen or for a key.
constexpr std::chrono::milliseconds kFlushInterval{50};

struct TraceState {
  std::FILE* file = nullptr;  // the open trace, or none
  std::thread flusher;        // flushes the file while it is open
  std::mutex mutex;           // guards stop
  std::condition_variable wake;
  bool stop = false;          // the flusher is to end
};
TraceState trace;

void WriteFrame() {
  if (trace.file == nullptr) return;
  const game::GameState& state = game::State();
  int capsules = 0;
  for (int slot = 1; slot <= 10; ++slot)
    if (state.Capsules[slot].Active != 0) ++capsules;
  // Formatted by hand: a printf per frame would cost a headless run a tenth of its speed.
  char line[256];  // ten fields of at most 20 digits and their separators
  char* at = line;
  char* const end = line + sizeof line;
  const auto field = [&](auto value) {
    at = std::to_chars(at, end - 1, value).ptr;
    *at++ = ',';
  };
  field(platform::PollCount());
  field(platform::NowMicros());
  field(state.Page);
  field(state.BallX);
  field(state.BallY);
  field(state.BallDir);
  field(state.BallsLeft);
  field(state.PaddleSize);
  field(state.Speed);
  field(capsules);
  at[-1] = '\n';
  // The stream's own lock keeps the line whole against the flusher.
  std::fwrite(line, 1, static_cast<size_t>(at - line), trace.file);
  if (!trace.flusher.joinable()) std::fflush(trace.file);
}

void Flush(std::FILE* file) {
  // The signals that end a run are the program thread's to take.
  sigset_t signals;
  sigemptyset(&signals);
  for (int number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, number);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::unique_lock<std::mutex> lock(trace.mutex);
  while (!trace.wake.wait_for(lock, kFlushInterval, [] { return trace.stop; }))
    std::fflush(file);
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
  std::fflush(trace.file);
  trace.stop = false;
  try {
    trace.flusher = std::thread(Flush, trace.file);
  } catch (const std::system_error&) {
    // No threads here (a browser's page): every line is written as it is complete instead.
  }
  game::SetFrameObserver(WriteFrame);
  return true;
}

void CloseTrace() {
  if (trace.file == nullptr) return;
  game::SetFrameObserver(nullptr);
  {
    std::lock_guard<std::mutex> lock(trace.mutex);
    trace.stop = true;
  }
  trace.wake.notify_all();
  if (trace.flusher.joinable()) trace.flusher.join();
  std::fclose(trace.file);
  trace.file = nullptr;
}

}  // namespace app
