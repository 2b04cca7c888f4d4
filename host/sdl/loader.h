// Internal to host/, not installed: SDL2 comes into the process only when a window opens.
// The programs are not linked against libSDL2; host/sdl/loader.cpp defines each SDL
// function the window host calls and forwards it to the library loaded here, so a headless
// run never pays the dynamic loader for SDL2 and the libraries it brings.
#pragma once

#include <string>

namespace host {

// The file name of the SDL2 library that a window loads: libSDL2-2.0.so.0, or SDL2.dll on
// Windows (host/sdl/library_posix.cpp, library_windows.cpp).
extern const char kSdlLibrary[];

// Loads SDL2 (`file`, by the dynamic loader's search; on Windows from the program's own
// folder only) and finds every function the window
// host calls. True when it is ready, also on later calls; otherwise `error` says why in the
// programs' one line for a missing library, and nothing is kept: the process goes on
// without SDL.
bool LoadSdl(std::string& error, const char* file = kSdlLibrary);

}  // namespace host
