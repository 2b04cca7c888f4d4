// Internal to host/sdl/, not installed: the system's side of loading SDL2, one file per
// system (library_posix.cpp with the dynamic loader, library_windows.cpp with
// LoadLibraryExW).
#pragma once

#include <string>

namespace host::sdl {

// Opens the library `file`; nullptr with `reason` set when it cannot be loaded.
void* OpenLibrary(const char* file, std::string& reason);
// The function `name` of an open library; nullptr with `reason` set when it has none.
void* FindInLibrary(void* library, const char* name, std::string& reason);
void CloseLibrary(void* library);
// The programs' one line for a library that cannot be loaded, after "PROGRAM: ".
std::string CannotLoad(const std::string& reason);
// Whether windows need a display server named by DISPLAY or WAYLAND_DISPLAY (X11,
// Wayland), as on Linux; false where the system's own desktop always shows them (Windows).
bool DisplayServerNamed();
// The running program's name as its messages begin.
std::string ProgramName();

}  // namespace host::sdl
