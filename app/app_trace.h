// The per-frame trace of kardo: one CSV line per frame of play, after the page is shown.
#pragma once

#include <string>

namespace app {

// Creates the file, writes the header and hooks the trace into the game's frame observer.
// A trace that cannot be created or written (a full disk, a pipe whose reader has gone) is
// reported at once on standard error with `name` (the path when empty) and the reason, and
// stops, ending in a whole line where the file allows; the game goes on and the run ends
// with exit code 1 (host::ReportOutputFailure). Gives true; `error` is kept for callers.
bool OpenTrace(const std::string& path, std::string& error, const std::string& name = "");
// Writes what is left, unhooks the trace and closes the file; nothing when no trace is
// open.
void CloseTrace();

// The header line, without the line break.
const char* TraceHeader();

}  // namespace app
