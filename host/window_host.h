/// \file
/// The window host: an SDL2 window that shows the emulated display and feeds it the keyboard
/// and the mouse. This header does not include SDL, so the programs can choose a host
/// without seeing it.
#pragma once

#include <memory>
#include <string>

#include "host/options.h"
#include "host/session_host.h"

namespace host {

/// Opens the window. With no display to open it on, returns nullptr and a one-line message
/// that says so and points to --headless. The window shows what the emulated display shows
/// (presented when the program polls, waits or sleeps), and delivers keys and the pointer
/// at the program's polls; closing it ends the program. The window keeps two keys for
/// itself, which the program never sees: Alt+Enter toggles full screen, F12 saves what the
/// display shows as a screenshot (host/detail/display_image.h).
std::unique_ptr<SessionHost> CreateWindowHost(SessionOptions session, const WindowOptions& window,
                                              std::string& error);

}  // namespace host
