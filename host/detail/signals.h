// Internal to host/, not installed: the signals that end a run the way closing the window
// does, SIGINT, SIGTERM and SIGHUP.
//
// While a run is under way the first such signal is only noted; the hosts look at it
// before every keyboard poll and in every wait, end the program there (the dump written,
// the recording and the trace complete) and the process exits with 128 + the signal's
// number. A second signal of the same kind ends the process at once, so that a program
// that no longer polls can still be stopped.
//
// For the same time SIGPIPE and SIGXFSZ (when they have their default action) only make the
// write that raised them fail, with EPIPE or EFBIG, so that a trace into a pipe whose reader
// has gone, or a file past the size limit, is reported rather than killing the run.
#pragma once

namespace host {

// Installs the handlers; the signals noted so far are forgotten. A signal that the process
// ignores when this is called (the caller's SIG_IGN, as nohup sets for SIGHUP) stays ignored.
void CatchEndSignals();
// Puts the handlers back as they were before CatchEndSignals.
void ReleaseEndSignals();
// The number of the first end signal received since CatchEndSignals; 0 for none.
int EndSignal();

}  // namespace host
