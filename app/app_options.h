// The command lines of kardo and kardo-view.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

// What sets up the machine and the host; shared by both programs.
struct HostOptions {
  std::string adapter = "svga";        // the adapter profile
  bool headless = false;               // no window, virtual time
  std::string script;                  // input script to play; empty for none
  std::string record;                  // where to record delivered input; empty for none
  std::string dump;                    // where to write the display at the end
  std::optional<uint32_t> ticks;       // end after this many keyboard polls
  int scale = 3;                       // initial window size, times 320 x 240
  bool aspect = true;                  // 4:3 for 320 x 200
  bool fullscreen = false;             // start in desktop full screen
  bool grab = false;                   // capture the pointer
};

struct KardoOptions {
  HostOptions host;
  std::string dir;    // the current directory of the run; empty to stay
  std::string trace;  // where to write the per-frame trace; empty for none
  bool help = false;  // --help: print the usage and stop
};

struct ViewOptions {
  HostOptions host;
  std::vector<std::string> files;         // the pictures, shown in turn
  int16_t width = 320, height = 200;      // the mode to set
  int16_t depth = 8;
  int16_t x = 0, y = 0;                   // where BMP and PCX pictures go
  std::string save;                       // SaveScreenBmp after the last picture
  bool help = false;
};

// Both return false with a message for the user on a bad command line.
bool ParseKardoOptions(const std::vector<std::string>& args, KardoOptions& options,
                       std::string& error);
bool ParseViewOptions(const std::vector<std::string>& args, ViewOptions& options,
                      std::string& error);

const char* KardoUsage();
const char* ViewUsage();

}  // namespace app
