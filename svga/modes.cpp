// Mode discovery and mode set: a width, height and depth become a VBE mode (or BIOS mode
// 13h for 320 x 200 x 8), the adapter's modes are described as text, and the display goes
// back to the text screen when the program leaves graphics.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/core.h"
#include "mouse/mouse.h"
#include "platform/bytes.h"
#include "platform/console.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "platform/vbe.h"
#include "svga/svga.h"

namespace svga {
namespace {

// The fields of the VBE mode information that the search reads.
using namespace platform::mode_info;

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
  std::string last_mode_error;   // why the last TrySetMode refused; empty after a success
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

// The colour-mask sizes a direct-colour mode must report at `depth`; 8-bit modes are told
// apart by their memory model instead (all three 0).
void MaskSizes(int16_t depth, uint8_t& red, uint8_t& green, uint8_t& blue) {
  red = green = blue = 0;
  switch (depth) {
    case 15: red = 5, green = 5, blue = 5; break;
    case 16: red = 5, green = 6, blue = 5; break;
    case 32: red = 8, green = 8, blue = 8; break;
    default: break;
  }
}

// The lowest-numbered VBE mode of exactly width x height at `depth` (8, 15, 16 or 32), or
// -1; `block` holds its mode information afterwards.
bool SettableDepth(int16_t bits) { return bits == 8 || bits == 15 || bits == 16 || bits == 32; }

// Whether the mode in `block` is one that a mode set at `depth` (8, 15, 16 or 32) takes.
bool ModeTakes(const uint8_t* block, int16_t depth) {
  if (block[kBitsPerPixel] != depth) return false;
  if (depth == 8) return block[kMemoryModel] >= 4;
  uint8_t red, green, blue;
  MaskSizes(depth, red, green, blue);
  return block[kRedMaskSize] == red && block[kGreenMaskSize] == green &&
         block[kBlueMaskSize] == blue;
}

// The lowest-numbered VBE mode of exactly width x height at `depth` (8, 15, 16 or 32), or
// -1; `block` holds its mode information afterwards.
int16_t FindMode(int16_t width, int16_t height, int16_t depth, uint8_t (&block)[256]) {
  platform::PinnedBuffer pinned(block, sizeof block);
  for (uint16_t number = kFirstMode; number <= kLastMode; ++number) {
    ReadModeInfo(number, pinned);
    const uint16_t x = platform::Load16(block + kXResolution);
    if (x == 0) continue;
    const bool size_matches =
        x == static_cast<uint16_t>(width) &&
        platform::Load16(block + kYResolution) == static_cast<uint16_t>(height);
    if (size_matches && ModeTakes(block, depth)) return static_cast<int16_t>(number);
    // A mode for which the BIOS writes nothing must read as absent next time.
    ClearXResolution(block);
  }
  return -1;
}

// Every mode of the adapter in number order; only those a mode set takes when `settable`.
std::vector<ModeInfo> ListModes(bool settable) {
  std::vector<ModeInfo> modes;
  if (core::DetectVbe() == 0) return modes;
  uint8_t block[256] = {};
  platform::PinnedBuffer pinned(block, sizeof block);
  for (uint16_t number = kFirstMode; number <= kLastMode; ++number) {
    ReadModeInfo(number, pinned);
    const ModeInfo mode{static_cast<int16_t>(platform::Load16(block + kXResolution)),
                        static_cast<int16_t>(platform::Load16(block + kYResolution)),
                        static_cast<int16_t>(block[kBitsPerPixel]), number};
    if (mode.width != 0 && (!settable || (SettableDepth(mode.bits) && ModeTakes(block, mode.bits))))
      modes.push_back(mode);
    ClearXResolution(block);
  }
  return modes;
}

// "640 x 480 at 32 bits", for the words of a refusal.
std::string ModeWords(int16_t width, int16_t height, int16_t bits) {
  return std::to_string(width) + " x " + std::to_string(height) + " at " + std::to_string(bits) +
         " bits";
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

namespace {
// A program that names no reset of its own gets the graphics stack's, mouse steps and all.
[[maybe_unused]] const bool graphics_reset_registered =
    (platform::RegisterModuleReset(0, ResetGraphics), true);
}  // namespace

void SetVesaMode(const int16_t& width, const int16_t& height, int16_t& depth) {
  RequireVbe();

  if (!SettableDepth(depth)) depth = 8;
  // The pixel kind changes before the search, so it stays changed when the search fails.
  SetPixelKind(depth);

  uint8_t block[256] = {};
  int16_t mode = FindMode(width, height, depth, block);

  int16_t mode_width, mode_height;
  if (mode >= 0) {
    mode_width = static_cast<int16_t>(platform::Load16(block + kXResolution));
    mode_height = static_cast<int16_t>(platform::Load16(block + kYResolution));
  } else if (width == 320 && height == 200 && depth == 8) {
    mode = kVgaMode13h;
    mode_width = 320;
    mode_height = 200;
  } else {
    // The screen keeps its words; the terminal's line names the mode asked for.
    platform::RecordFailure("VESA Mode not supported: no mode of " +
                            ModeWords(width, height, depth));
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

// The entries for a depth the caller keeps as it is: the same calls on a copy.
void SetVesaMode(const int16_t& width, const int16_t& height, const int16_t& depth) {
  int16_t copy = depth;
  SetVesaMode(width, height, copy);
}
void SetMode320x200(const int16_t& depth) {
  int16_t copy = depth;
  SetMode320x200(copy);
}
void SetMode320x240(const int16_t& depth) {
  int16_t copy = depth;
  SetMode320x240(copy);
}
void SetMode320x400(const int16_t& depth) {
  int16_t copy = depth;
  SetMode320x400(copy);
}
void SetMode320x480(const int16_t& depth) {
  int16_t copy = depth;
  SetMode320x480(copy);
}
void SetMode400x300(const int16_t& depth) {
  int16_t copy = depth;
  SetMode400x300(copy);
}
void SetMode512x384(const int16_t& depth) {
  int16_t copy = depth;
  SetMode512x384(copy);
}
void SetMode640x350(const int16_t& depth) {
  int16_t copy = depth;
  SetMode640x350(copy);
}
void SetMode640x400(const int16_t& depth) {
  int16_t copy = depth;
  SetMode640x400(copy);
}
void SetMode640x480(const int16_t& depth) {
  int16_t copy = depth;
  SetMode640x480(copy);
}
void SetMode800x600(const int16_t& depth) {
  int16_t copy = depth;
  SetMode800x600(copy);
}
void SetMode1024x768(const int16_t& depth) {
  int16_t copy = depth;
  SetMode1024x768(copy);
}
void SetMode1152x864(const int16_t& depth) {
  int16_t copy = depth;
  SetMode1152x864(copy);
}
void SetMode1280x1024(const int16_t& depth) {
  int16_t copy = depth;
  SetMode1280x1024(copy);
}
void SetMode1600x1200(const int16_t& depth) {
  int16_t copy = depth;
  SetMode1600x1200(copy);
}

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

std::vector<ModeInfo> Modes() { return ListModes(false); }

bool HasMode(int16_t width, int16_t height, int16_t bits) {
  if (!SettableDepth(bits) || core::DetectVbe() == 0) return false;
  if (width == 320 && height == 200 && bits == 8) return true;
  uint8_t block[256] = {};
  return FindMode(width, height, bits, block) >= 0;
}

bool TrySetMode(int16_t width, int16_t height, int16_t bits) {
  std::string& error = state.last_mode_error;
  if (!SettableDepth(bits)) {
    error = "no mode has a depth of " + std::to_string(bits) + " bits (8, 15, 16 or 32)";
    return false;
  }
  if (core::DetectVbe() == 0) {
    error = "VESA not supported: the adapter has no VBE BIOS";
    return false;
  }
  if (!HasMode(width, height, bits)) {
    error = "the adapter has no mode of " + ModeWords(width, height, bits);
    return false;
  }
  error.clear();
  SetVesaMode(width, height, bits);
  return true;
}

std::string LastModeError() { return state.last_mode_error; }

ModeInfo ModeForPicture(int32_t width, int32_t height, int16_t bits) {
  const bool palette = bits != 24 && bits != 32;
  std::vector<ModeInfo> candidates = {{320, 200, 8, 0x13}};  // one per resolution
  for (const ModeInfo& mode : ListModes(true)) {
    if (mode.width < 320 || mode.height < 200 || (palette && mode.bits != 8)) continue;
    ModeInfo* same = nullptr;
    for (ModeInfo& candidate : candidates)
      if (candidate.width == mode.width && candidate.height == mode.height) same = &candidate;
    if (same == nullptr)
      candidates.push_back(mode);
    else if (mode.bits > same->bits)
      *same = mode;
  }
  const auto area = [](const ModeInfo& m) { return int64_t{m.width} * m.height; };
  const auto smaller = [&](const ModeInfo& a, const ModeInfo& b) {
    return area(a) != area(b) ? area(a) < area(b) : a.width < b.width;
  };
  const ModeInfo* best = nullptr;
  const ModeInfo* largest = &candidates.front();
  for (const ModeInfo& candidate : candidates) {
    if (smaller(*largest, candidate)) largest = &candidate;
    const bool holds = candidate.width >= width && candidate.height >= height;
    if (holds && (best == nullptr || smaller(candidate, *best))) best = &candidate;
  }
  return best != nullptr ? *best : *largest;
}

void SetPalette(int first, int count, const uint8_t* rgb) {
  if (rgb == nullptr) return;
  for (int i = 0; i < count; ++i) {
    const int64_t entry = int64_t{first} + i;
    if (entry < 0) continue;
    if (entry > 255) break;
    platform::OutPort(platform::kDacWriteIndex, static_cast<uint8_t>(entry));
    for (int c = 0; c < 3; ++c) platform::OutPort(platform::kDacData, rgb[3 * i + c] & 0x3F);
  }
}

void GetPalette(int first, int count, uint8_t* rgb) {
  if (rgb == nullptr) return;
  for (int i = 0; i < count; ++i) {
    const int64_t entry = int64_t{first} + i;
    if (entry < 0) continue;
    if (entry > 255) break;
    platform::OutPort(platform::kDacReadIndex, static_cast<uint8_t>(entry));
    for (int c = 0; c < 3; ++c) rgb[3 * i + c] = platform::InPort(platform::kDacData);
  }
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

void SetMouseRange(const int16_t& x1, const int16_t& y1, const int16_t& x2, const int16_t& y2) {
  int16_t left = x1, top = y1, right = x2, bottom = y2;
  SetMouseRange(left, top, right, bottom);
}

void SetMouseSpeed(const int16_t& horizontal, const int16_t& vertical) {
  // 64 mickeys per second is the driver's usual double-speed threshold.
  CallMouseDriver(0x001A, horizontal, vertical, 64);
}

}  // namespace svga
