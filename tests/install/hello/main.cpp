// hello: the smallest program of one's own on the Kardo library. It sets the 320 x 200 mode
// with 256 colours, draws a yellow box and a white filled circle, and waits for a key.
#include <cstdint>

#include "core/core.h"
#include "host/program.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "svga/svga.h"

int main(int argc, char** argv) {
  host::Program program;
  program.info.name = "hello";
  program.info.summary = "Draws a box and a circle on the emulated SVGA adapter.";
  program.main = [] {
    const int16_t width = 320, height = 200;
    int16_t depth = 8;
    svga::SetVesaMode(width, height, depth);
    core::FillBox(10, 20, 109, 69, 14);
    core::FillCircle(200, 120, 30, 15);
    platform::WaitKey();
    svga::RestoreTextMode();
    platform::EndProgram();
  };
  return host::RunMain(argc, argv, program);
}
