#include "host/detail/signals.h"

#include <signal.h>

#include <csignal>

namespace host {
namespace {

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCount = sizeof kEndSignals / sizeof kEndSignals[0];

// Belongs to the process, not to the emulated PC: a machine reset leaves it alone.
struct SignalState {
  struct sigaction previous[kCount] = {};
  bool installed = false;
  // Written by the handler only; a signal number fits any sig_atomic_t.
  volatile std::sig_atomic_t received = 0;
};
SignalState signals;

extern "C" void NoteEndSignal(int number) {
  if (signals.received == 0) signals.received = number;
}

}  // namespace

void CatchEndSignals() {
  ReleaseEndSignals();
  signals.received = 0;
  for (int i = 0; i < kCount; ++i) {
    struct sigaction action = {};
    action.sa_handler = NoteEndSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking read of standard input returns, so the terminal programs
    // notice the signal too. SA_RESETHAND: the second signal takes its default course.
    action.sa_flags = SA_RESETHAND;
    sigaction(kEndSignals[i], &action, &signals.previous[i]);
  }
  signals.installed = true;
}

void ReleaseEndSignals() {
  if (!signals.installed) return;
  for (int i = 0; i < kCount; ++i) sigaction(kEndSignals[i], &signals.previous[i], nullptr);
  signals.installed = false;
}

int EndSignal() { return static_cast<int>(signals.received); }

}  // namespace host
