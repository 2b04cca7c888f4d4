// The console's events that end a run on Windows, in the place of the signals: Ctrl+C and
// Ctrl+Break count as SIGINT, a closed console as SIGHUP, a log-off or shutdown as SIGTERM.
#include <windows.h>

#include <atomic>
#include <csignal>

#include "host/detail/signals.h"

namespace host {
namespace {

// How long a closed console waits for the run to end safely; Windows ends the process
// itself a little after five seconds.
constexpr DWORD kCloseWaitMs = 4500;

// Belongs to the process, not to the emulated PC: a machine reset leaves it alone.
struct SignalState {
  bool installed = false;
  // Set by the console's thread, read by the program's.
  std::atomic<int> received = 0;
  // Set when the run has ended, so that a closed console's event may return.
  HANDLE ended = nullptr;
};
SignalState signals;

int NumberOf(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: return SIGINT;
    case CTRL_CLOSE_EVENT: return SIGHUP;
    default: return SIGTERM;
  }
}

BOOL WINAPI NoteEndEvent(DWORD event) {
  int none = 0;
  // The second event takes its default course: the process ends at once.
  if (!signals.received.compare_exchange_strong(none, NumberOf(event))) return FALSE;
  // The process ends as soon as a closing event returns: the run ends first.
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && signals.ended != nullptr)
    ::WaitForSingleObject(signals.ended, kCloseWaitMs);
  return TRUE;
}

}  // namespace

void CatchEndSignals() {
  ReleaseEndSignals();
  signals.received = 0;
  if (signals.ended == nullptr) signals.ended = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (signals.ended != nullptr) ::ResetEvent(signals.ended);
  signals.installed = ::SetConsoleCtrlHandler(NoteEndEvent, TRUE) != 0;
}

void ReleaseEndSignals() {
  if (!signals.installed) return;
  ::SetConsoleCtrlHandler(NoteEndEvent, FALSE);
  if (signals.ended != nullptr) ::SetEvent(signals.ended);
  signals.installed = false;
}

int EndSignal() { return signals.received.load(); }

}  // namespace host
