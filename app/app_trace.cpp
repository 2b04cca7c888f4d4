#include "app/app_trace.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "game/game.h"
#include "host/output_failure.h"
#include "platform/keyboard.h"
#include "platform/real_files.h"
#include "platform/timer.h"

namespace app {
namespace {

// The lines wait in memory, so that a headless run, thousands of frames a second, is not
// slowed by a write per frame; a helper thread writes them out this often in real time, so
// that a reader following the file (tail -f) sees the game as it goes, also while the game
// waits on the pause screen or for a key.
constexpr std::chrono::milliseconds kFlushInterval{50};

struct TraceState {
  int fd = -1;                // the open trace, or -1 for none
  std::string name;           // the trace as the user named it, for messages
  std::thread flusher;        // writes the pending lines out while the trace is open
  std::mutex mutex;           // guards pending and stop
  std::condition_variable wake;
  bool stop = false;          // the flusher is to end
  std::string pending;        // whole lines not yet written
  // Set once a write failed: the game then stops adding lines. Only one thread writes at a
  // time (the flusher while it runs, the game's thread before and after it), so what
  // follows belongs to that one.
  std::atomic<bool> failed{false};
  int64_t whole = 0;          // bytes of whole lines in the file
  bool any_frame = false;     // a frame's line is in the file
  uint64_t last_tick = 0;     // the tick of the last frame's line in the file
};
TraceState trace;

// Notes the tick of the last whole frame line within text[0, end), a '\n' at end - 1.
void NoteLastLine(const std::string& text, size_t end) {
  const size_t start = end >= 2 ? text.rfind('\n', end - 2) : std::string::npos;
  const size_t from = start == std::string::npos ? 0 : start + 1;
  uint64_t tick = 0;
  const auto [ptr, ec] = std::from_chars(text.data() + from, text.data() + end, tick);
  // The header's first field is no number.
  if (ec == std::errc() && ptr < text.data() + end && *ptr == ',') {
    trace.any_frame = true;
    trace.last_tick = tick;
  }
}

// Writes whole lines to the file. On a failure the file keeps the lines that went out
// whole (a regular file is cut back to them), the failure is reported and nothing more is
// written.
void WriteOut(const std::string& text) {
  if (text.empty() || trace.failed) return;
  errno = 0;
  const size_t done = platform::WriteFully(trace.fd, text.data(), text.size());
  if (done == text.size()) {
    trace.whole += static_cast<int64_t>(done);
    NoteLastLine(text, done);
    return;
  }
  const int error = errno != 0 ? errno : EIO;
  const size_t line_end = done == 0 ? std::string::npos : text.rfind('\n', done - 1);
  if (line_end != std::string::npos) {
    trace.whole += static_cast<int64_t>(line_end + 1);
    NoteLastLine(text, line_end + 1);
  }
  struct stat info {};
  if (::fstat(trace.fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > trace.whole) {
    if (::ftruncate(trace.fd, trace.whole) != 0) {
      // The line cut short stays; the message says where the trace stops all the same.
    }
  }
  trace.failed = true;
  host::ReportOutputFailure(
      trace.name, std::string(std::strerror(error)) +
                      (trace.any_frame ? "; the trace stops at tick " + std::to_string(trace.last_tick)
                                       : std::string("; the trace stops before its first frame")));
}

void WriteFrame() {
  if (trace.fd < 0 || trace.failed) return;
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
  if (!trace.flusher.joinable()) {
    // No helper thread (a browser's page): every line is written as it is complete.
    WriteOut(std::string(line, static_cast<size_t>(at - line)));
    return;
  }
  std::lock_guard<std::mutex> lock(trace.mutex);
  trace.pending.append(line, static_cast<size_t>(at - line));
}

// Takes the pending lines out under the lock, so that the game goes on adding lines while
// they are written.
std::string TakePending() {
  std::lock_guard<std::mutex> lock(trace.mutex);
  std::string lines;
  lines.swap(trace.pending);
  return lines;
}

void Flush() {
  // The signals that end a run are the program thread's to take.
  sigset_t signals;
  sigemptyset(&signals);
  for (int number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, number);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::string lines;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(trace.mutex);
      if (trace.wake.wait_for(lock, kFlushInterval, [] { return trace.stop; })) return;
      lines.swap(trace.pending);
    }
    WriteOut(lines);
    lines.clear();
  }
}

}  // namespace

const char* TraceHeader() {
  return "tick,t_us,page,ball_x,ball_y,ball_dir,balls_left,paddle_size,speed,capsules";
}

bool OpenTrace(const std::string& path, std::string& /*error*/, const std::string& name) {
  CloseTrace();
  trace.name = name.empty() ? path : name;
  trace.failed = false;
  trace.whole = 0;
  trace.any_frame = false;
  trace.last_tick = 0;
  trace.pending.clear();
  // The file the user named, opened as named (a link followed): writing it is the job. A
  // device or a pipe is written as it is; no other file is ever made beside it.
  trace.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (trace.fd < 0) {
    host::ReportOutputFailure(trace.name,
                              std::string(std::strerror(errno)) + "; no trace is written");
    return true;
  }
  WriteOut(std::string(TraceHeader()) + "\n");
  if (trace.failed) return true;
  trace.stop = false;
  try {
    trace.flusher = std::thread(Flush);
  } catch (const std::system_error&) {
    // No threads here: WriteFrame writes each line itself.
  }
  game::SetFrameObserver(WriteFrame);
  return true;
}

void CloseTrace() {
  if (trace.fd < 0) return;
  game::SetFrameObserver(nullptr);
  {
    std::lock_guard<std::mutex> lock(trace.mutex);
    trace.stop = true;
  }
  trace.wake.notify_all();
  if (trace.flusher.joinable()) trace.flusher.join();
  WriteOut(TakePending());
  const bool was_whole = !trace.failed;
  if (::close(trace.fd) != 0 && was_whole) {
    trace.failed = true;
    host::ReportOutputFailure(trace.name, std::string(std::strerror(errno)) +
                                              "; the trace may be incomplete");
  }
  trace.fd = -1;
}

}  // namespace app
