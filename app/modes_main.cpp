// kardo-modes: lists the modes of an emulated display adapter, one line each, as the
// graphics library describes them. A terminal program: no window, keys come from
// standard input.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/program.h"
#include "svga/svga.h"

int main(int argc, char** argv) {
  host::Program program;
  program.info.name = "kardo-modes";
  program.info.summary = "Lists the modes of an emulated display adapter, one line each.";
  program.info.terminal = true;
  program.main = [] {
    const std::vector<svga::ModeInfo> modes = svga::Modes();
    // Without a VBE BIOS there is none: the description says so, waits for a key and ends.
    if (modes.empty()) svga::ModeDescription(0);
    for (size_t n = 0; n < modes.size(); ++n) {
      const std::string text = svga::ModeDescription(static_cast<int16_t>(n));
      std::fwrite(text.data(), 1, text.size(), stdout);
      std::fputc('\n', stdout);
    }
  };
  return host::RunMain(argc, argv, program);
}
