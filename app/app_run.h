// Running one of the programs on the emulated PC: the machine, the host, the end.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/app_options.h"

namespace app {

// The program's arguments without its name.
std::vector<std::string> Arguments(int argc, char** argv);

// Resets the machine with the chosen adapter, installs the headless or the window host,
// runs `entry` until the program ends, writes the dump, and gives the exit code: the
// program's own (0), 1 when there is no display to open a window on, 2 for a script that
// cannot be read. `prepare` runs after the machine is set up and before the program; it
// returns false with a message to stop with exit code 2.
int RunProgram(const std::string& program, const HostOptions& options, const std::string& title,
               const std::function<bool(std::string&)>& prepare,
               const std::function<void()>& entry);

// Makes a relative path absolute against the directory the program was started in, so it
// survives a change of the current directory.
std::string Absolute(const std::string& path);

}  // namespace app
