// Internal to host/, not installed: the signals that end a run the way closing the window
// does, SIGINT, SIGTERM and SIGHUP.
//
// While a run is under way the first such signal is only noted; the hosts look at it
// before every keyboard poll and in every wait, end the program there (the dump written,
// the recording and the trace complete) and the process exits with 128 + the signal's
// number. A second signal of the same kind ends the process at once, so that a program
// that no longer polls can still be stopped.
#pragma once

namespace host {

// Installs the handlers; the signals noted so far are forgotten.
void CatchEndSignals();
// Puts the handlers back as they were before CatchEndSignals.
void ReleaseEndSignals();
// The number of the first end signal received since CatchEndSignals; 0 for none.
int EndSignal();

}  // namespace host
