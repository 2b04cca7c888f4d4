// Mode discovery and mode set: a width, height and depth become a VBE mode (or BIOS mode
// 13h for 320 x 200 x 8), the adapter's modes are described as text, and the display goes
// back to the text screen when the program leaves graphics.
#include <cstdio>
#include <string>
#include <utility>

#include "core/core.h"
#include "mouse/mouse.h"
#include "platform/bytes.h"
#include "platform/console.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/vbe.h"
#include "svga/svga.h"

namespace svga {
namespace {

// The fields of the VBE mode information that the search reads.
using platform::mode_info::kBitsPerPixel;
using platform::mode_info::kBlueMaskSize;
using platform::mode_info::kGreenMaskSize;
using platform::mode_info::kMemoryModel;
using platform::mode_info::kRedMaskSize;
using platform::mode_info::kXResolution;
using platform::mode_info::kYResolution;

// The VBE mode numbers searched, both ends included.
constexpr uint16_t kFirstMode = 0x100;
constexpr uint16_t kLastMode = 0x400;

// The BIOS mode used when no VBE mode offers 320 x 200 x 8.
constexpr int16_t kVgaMode13h = 0x13;

struct SvgaState {
  int16_t ScreenWidth;         // horizontal resolution of the mode last set
  int16_t ScreenHeight;        // vertical resolution of the mode last set
  int16_t PixelKind;           // 0 palette, 1 = 15-bit, 2 = 16-bit, 3 = 32-bit pixels
  platform::Registers regs_in;   // input record of the layer's interrupt calls
  platform::Registers regs_out;  // output record of the layer's interrupt calls
};

SvgaState state{};

// VBE 4F01h: the mode information of `mode` into `block`, which stays as it was for a
// mode that does not exist.
void ReadModeInfo(uint16_t mode, const platform::PinnedBuffer& block) {
  platform::Registers& in = state.regs_in;
  in = platform::Registers{};
  in.ax = 0x4F01;
  in.cx = static_cast<int16_t>(mode);
  in.di = block.offset();
  in.es = block.segment();
  in.ds = -1;
  platform::CallInterrupt(0x10, in, state.regs_out);
}

void ClearXResolution(uint8_t* block) {
  block[kXResolution] = 0;
  block[kXResolution + 1] = 0;
}

// Stops the program when no VBE BIOS answers. The key that was waited for stays in the
// keyboard buffer.
void RequireVbe() {
  if (core::DetectVbe() != 0) return;
  platform::RecordFailure("VESA not supported");
  RestoreTextMode();
  platform::PrintLine("VESA not supported");
  platform::WaitKey();
  platform::EndProgram();
}

void CallMouseDriver(int16_t ax, int16_t bx, int16_t cx, int16_t dx) {
  platform::Registers& in = state.regs_in;
  in = platform::Registers{};
  in.ax = ax;
  in.bx = bx;
  in.cx = cx;
  in.dx = dx;
  in.ds = -1;
  in.es = -1;
  platform::CallInterrupt(0x33, in, state.regs_out);
}

void SetFixedMode(int16_t width, int16_t height, int16_t& depth, bool small_font) {
  SetVesaMode(width, height, depth);
  if (small_font) core::SelectBiosFont(0);
}

}  // namespace

namespace detail {
RegisterPair SharedRegisters() { return RegisterPair{state.regs_in, state.regs_out}; }
}  // namespace detail

void ResetSvga() { state = SvgaState{}; }

void ResetGraphics() {
  core::ResetCore();
  mouse::ResetMouse();
  ResetSvga();
}

void SetVesaMode(const int16_t& width, const int16_t& height, int16_t& depth) {
  RequireVbe();

  // The colour-mask sizes a direct-colour mode must report; 8-bit modes are told apart
  // by their memory model instead.
  uint8_t red = 0, green = 0, blue = 0;
  switch (depth) {
    case 15: red = 5, green = 5, blue = 5; break;
    case 16: red = 5, green = 6, blue = 5; break;
    case 32: red = 8, green = 8, blue = 8; break;
    default: depth = 8; break;
  }
  // The pixel kind changes before the search, so it stays changed when the search fails.
  SetPixelKind(depth);

  uint8_t block[256] = {};
  platform::PinnedBuffer pinned(block, sizeof block);
  int16_t mode = -1;
  for (uint16_t number = kFirstMode; number <= kLastMode; ++number) {
    ReadModeInfo(number, pinned);
    const uint16_t x = platform::Load16(block + kXResolution);
    if (x == 0) continue;
    const bool size_matches = x == static_cast<uint16_t>(width) &&
                              platform::Load16(block + kYResolution) == static_cast<uint16_t>(height) &&
                              block[kBitsPerPixel] == depth;
    bool matches;
    if (depth == 8) {
      matches = size_matches && block[kMemoryModel] >= 4;
    } else {
      matches = size_matches && block[kRedMaskSize] == red && block[kGreenMaskSize] == green &&
                block[kBlueMaskSize] == blue;
    }
    if (matches) {
      mode = static_cast<int16_t>(number);
      break;
    }
    // A mode for which the BIOS writes nothing must read as absent next time.
    ClearXResolution(block);
  }

  int16_t mode_width, mode_height;
  if (mode >= 0) {
    mode_width = static_cast<int16_t>(platform::Load16(block + kXResolution));
    mode_height = static_cast<int16_t>(platform::Load16(block + kYResolution));
  } else if (width == 320 && height == 200 && depth == 8) {
    mode = kVgaMode13h;
    mode_width = 320;
    mode_height = 200;
  } else {
    platform::RecordFailure("VESA Mode not supported");
    RestoreTextMode();
    platform::PrintLine("VESA Mode not supported");
    platform::EndProgram();
  }

  state.ScreenWidth = mode_width;
  state.ScreenHeight = mode_height;
  core::SetVideoMode(mode);
  core::SelectBiosFont(1);
}

// The 320-wide modes below 480 lines are too short for the 8 x 16 font.
void SetMode320x200(int16_t& depth) { SetFixedMode(320, 200, depth, true); }
void SetMode320x240(int16_t& depth) { SetFixedMode(320, 240, depth, true); }
void SetMode320x400(int16_t& depth) { SetFixedMode(320, 400, depth, true); }
void SetMode320x480(int16_t& depth) { SetFixedMode(320, 480, depth, false); }
void SetMode400x300(int16_t& depth) { SetFixedMode(400, 300, depth, false); }
void SetMode512x384(int16_t& depth) { SetFixedMode(512, 384, depth, false); }
void SetMode640x350(int16_t& depth) { SetFixedMode(640, 350, depth, false); }
void SetMode640x400(int16_t& depth) { SetFixedMode(640, 400, depth, false); }
void SetMode640x480(int16_t& depth) { SetFixedMode(640, 480, depth, false); }
void SetMode800x600(int16_t& depth) { SetFixedMode(800, 600, depth, false); }
void SetMode1024x768(int16_t& depth) { SetFixedMode(1024, 768, depth, false); }
void SetMode1152x864(int16_t& depth) { SetFixedMode(1152, 864, depth, false); }
void SetMode1280x1024(int16_t& depth) { SetFixedMode(1280, 1024, depth, false); }
void SetMode1600x1200(int16_t& depth) { SetFixedMode(1600, 1200, depth, false); }

std::string ModeDescription(const int16_t& n) {
  RequireVbe();
  uint8_t block[256] = {};
  platform::PinnedBuffer pinned(block, sizeof block);
  int16_t counter = 0;
  for (uint16_t number = kFirstMode; number <= kLastMode; ++number) {
    ReadModeInfo(number, pinned);
    // Every mode that exists counts, whatever its depth or memory model.
    if (platform::Load16(block + kXResolution) != 0) {
      if (n == counter) {
        char text[64];
        std::snprintf(text, sizeof text, "%ux%u %u Bits (%Xh)",
                      static_cast<unsigned>(platform::Load16(block + kXResolution)),
                      static_cast<unsigned>(platform::Load16(block + kYResolution)),
                      static_cast<unsigned>(block[kBitsPerPixel]),
                      static_cast<unsigned>(number));
        return text;
      }
      ++counter;
    }
    ClearXResolution(block);
  }
  return std::string();
}

void SetPixelKind(const int16_t& depth) {
  switch (depth) {
    case 15: state.PixelKind = 1; break;
    case 16: state.PixelKind = 2; break;
    case 32: state.PixelKind = 3; break;
    default: state.PixelKind = 0; break;
  }
  core::SetPixelFormat(state.PixelKind);
}

int16_t GetPixelKind() { return state.PixelKind; }

void RestoreTextMode() {
  // Mask 0: the driver calls the program's event handler no more.
  CallMouseDriver(0x000C, 0, 0, 0);
  platform::SelectTextScreen();
  platform::SetTextWidth(40, 25);
  platform::SetTextWidth(80, 25);
}

int16_t ScreenWidth() { return state.ScreenWidth; }
int16_t ScreenHeight() { return state.ScreenHeight; }
int16_t PixelKind() { return state.PixelKind; }

void SetMouseRange(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  CallMouseDriver(0x0007, 0, x1, x2);
  CallMouseDriver(0x0008, 0, y1, y2);
}

void SetMouseSpeed(const int16_t& horizontal, const int16_t& vertical) {
  // 64 mickeys per second is the driver's usual double-speed threshold.
  CallMouseDriver(0x001A, horizontal, vertical, 64);
}

}  // namespace svga
