#include "host/detail/signals.h"

#include <signal.h>

#include <csignal>

namespace host {
namespace {

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCount = sizeof kEndSignals / sizeof kEndSignals[0];
// A write to a pipe whose reader has gone, or past the file-size limit (ulimit -f), would
// kill the process; with a handler of its own the write fails (EPIPE, EFBIG) and the
// program says which output stopped. A handler, unlike SIG_IGN, is not inherited by the
// programs the process starts.
constexpr int kWriteSignals[] = {SIGPIPE, SIGXFSZ};
constexpr int kWriteCount = sizeof kWriteSignals / sizeof kWriteSignals[0];

// Belongs to the process, not to the emulated PC: a machine reset leaves it alone.
struct SignalState {
  struct sigaction previous[kCount] = {};
  bool installed = false;
  // Which of them this run took over: a signal that the caller ignores (nohup, a
  // background job of a shell without job control) is left ignored.
  bool caught[kCount] = {};
  struct sigaction previous_write[kWriteCount] = {};
  bool caught_write[kWriteCount] = {};
  // Written by the handler only; a signal number fits any sig_atomic_t.
  volatile std::sig_atomic_t received = 0;
};
SignalState signals;

extern "C" void NoteEndSignal(int number) {
  if (signals.received == 0) signals.received = number;
}

extern "C" void LetTheWriteFail(int) {}

}  // namespace

void CatchEndSignals() {
  ReleaseEndSignals();
  signals.received = 0;
  for (int i = 0; i < kCount; ++i) {
    signals.caught[i] = false;
    struct sigaction current = {};
    if (sigaction(kEndSignals[i], nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
      continue;
    struct sigaction action = {};
    action.sa_handler = NoteEndSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking read of standard input returns, so the terminal programs
    // notice the signal too. SA_RESETHAND: the second signal takes its default course.
    action.sa_flags = SA_RESETHAND;
    signals.caught[i] = sigaction(kEndSignals[i], &action, &signals.previous[i]) == 0;
  }
  for (int i = 0; i < kWriteCount; ++i) {
    signals.caught_write[i] = false;
    struct sigaction current = {};
    if (sigaction(kWriteSignals[i], nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
      continue;
    struct sigaction action = {};
    action.sa_handler = LetTheWriteFail;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    signals.caught_write[i] =
        sigaction(kWriteSignals[i], &action, &signals.previous_write[i]) == 0;
  }
  signals.installed = true;
}

void ReleaseEndSignals() {
  if (!signals.installed) return;
  for (int i = 0; i < kCount; ++i)
    if (signals.caught[i]) sigaction(kEndSignals[i], &signals.previous[i], nullptr);
  for (int i = 0; i < kWriteCount; ++i)
    if (signals.caught_write[i])
      sigaction(kWriteSignals[i], &signals.previous_write[i], nullptr);
  signals.installed = false;
}

int EndSignal() { return static_cast<int>(signals.received); }

}  // namespace host
