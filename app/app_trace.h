// The per-frame trace of kardo: one CSV line per frame of play, after the page is shown.
#pragma once

#include <string>

namespace app {

// Creates the file, writes the header and hooks the trace into the game's frame observer.
bool OpenTrace(const std::string& path, std::string& error);
// Unhooks the trace and closes the file; nothing when no trace is open.
void CloseTrace();

// The header line, without the line break.
const char* TraceHeader();

}  // namespace app
