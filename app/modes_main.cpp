// kardo-modes: lists the modes of an emulated display adapter, one line each, as the
// graphics library describes them. A terminal program: no window, keys come from
// standard input.
#include <cstdint>
#include <cstdio>
#include <string>

#include "host/program.h"
#include "svga/svga.h"

int main(int argc, char** argv) {
  host::Program program;
  program.info.name = "kardo-modes";
  program.info.summary = "Lists the modes of an emulated display adapter, one line each.";
  program.info.terminal = true;
  program.reset = svga::ResetGraphics;
  program.main = [] {
    for (int16_t n = 0;; ++n) {
      const std::string text = svga::ModeDescription(n);
      if (text.empty()) return;
      std::fwrite(text.data(), 1, text.size(), stdout);
      std::fputc('\n', stdout);
    }
  };
  return host::RunMain(argc, argv, program);
}
