// The video state, the mode set, pages and the bank window.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/core.h"
#include "core/detail/video_access.h"
#include "platform/bytes.h"
#include "platform/interrupts.h"
#include "platform/machine.h"
#include "platform/vbe.h"
#include "platform/video_memory.h"

namespace core {

using namespace detail;

namespace {

// The fields of the VBE answers that the core reads.
using platform::controller_info::kTotalMemory;
using namespace platform::mode_info;

uint16_t CurrentVbeMode() {
  Registers in = NewRegisters();
  in.ax = 0x4F03;
  return static_cast<uint16_t>(Call(kVideoInterrupt, in).bx);
}

void SetVbeMode(uint16_t mode) {
  Registers in = NewRegisters();
  in.ax = 0x4F02;
  in.bx = static_cast<int16_t>(mode);
  Call(kVideoInterrupt, in);
}

// Halvings from 64 KB to the window granularity. A granularity that is not a power of
// two from 1 to 64 KB (0 from a BIOS whose mode has no window, 3, 128 ...) cannot be
// reached by halving; such a mode is driven as if its granularity were 64 KB, which is
// what an adapter reporting 0 really has, instead of looping for ever.
int16_t GranularityShiftFor(uint16_t granularity_kb) {
  uint16_t value = 64;
  int16_t shift = 0;
  while (value != granularity_kb) {
    if (value == 1) return 0;
    value >>= 1;
    ++shift;
  }
  return shift;
}

// VBE 4F07h: the display shows video memory from the first pixel of this scan line on.
void ShowFirstLine(int16_t line) {
  Registers in = NewRegisters();
  in.ax = 0x4F07;
  in.bx = 0x0000;  // set the display start now, not at the next retrace
  in.cx = 0;
  in.dx = line;
  Call(kVideoInterrupt, in);
}

template <auto Step>
void RunMouseStep() {
  if (State().mouse != nullptr && State().mouse->*Step != nullptr) (State().mouse->*Step)();
}

}  // namespace

namespace detail {

void ProgramWindows(int32_t position) {
  State().video.WindowPosition = position;
  // Both windows are set so that reads and writes reach the same memory whichever
  // window the adapter uses for which.
  // Nothing reads the answers, so each call takes them back into the record it was given.
  for (int16_t window = 0; window <= 1; ++window) {
    Registers r = NewRegisters();
    r.ax = 0x4F05;
    r.bx = window;
    r.dx = static_cast<int16_t>(position);
    platform::CallInterrupt(kVideoInterrupt, r, r);
  }
  State().window = platform::Window();
}

void StoreSplit(uint32_t linear, uint32_t pixel, int bytes) {
  for (int i = 0; i < bytes; ++i) *Locate(linear + i) = static_cast<uint8_t>(pixel >> (8 * i));
}
uint32_t LoadSplit(uint32_t linear, int bytes) {
  uint32_t pixel = 0;
  for (int i = 0; i < bytes; ++i) pixel |= uint32_t{*Locate(linear + i)} << (8 * i);
  return pixel;
}

}  // namespace detail

// ---------------------------------------------------------------------------------------
// State.

const VideoState& GetVideoState() { return State().video; }

void ResetCore() {
  State().video = InitialVideoState();
  State().window = nullptr;
  State().font_bytes = 0;
}

void SetMouseSteps(const MouseSteps* steps) { State().mouse = steps; }
void SetActiveFirstLine(int16_t line) { State().video.ActiveFirstLine = line; }
void SetTransparentKey(int32_t key) { State().video.TransparentKey = key; }

// ---------------------------------------------------------------------------------------
// Mode, pages, banks.

int16_t DetectVbe() {
  VideoState& v = State().video;
  {
    platform::PinnedBuffer pin(v.controller_info, sizeof v.controller_info);
    Registers in = NewRegisters();
    in.ax = 0x4F00;
    in.es = pin.segment();
    in.di = pin.offset();
    Call(kVideoInterrupt, in);
  }
  const uint32_t signature = platform::Load32(v.controller_info);
  // The block starts as "ASEV"; a BIOS that answers writes "VESA", a smaller number.
  return signature < 0x56455341u ? -1 : 0;
}

void SetPixelFormat(int16_t kind) {
  static constexpr int16_t kShift[4] = {0, 1, 1, 2};
  const uint8_t k = static_cast<uint8_t>(kind);
  if (k > 3) return;
  State().video.PixelShift = kShift[k];
  State().video.BytesPerPixel = static_cast<int16_t>(1 << kShift[k]);
}

void SetVideoMode(int16_t mode) {
  RunMouseStep<&MouseSteps::before_mode_set>();
  VideoState& v = State().video;
  // Page 0 is both drawn on and shown.
  v.ActiveFirstLine = v.VisibleFirstLine = 0;
  v.ActivePage = v.VisiblePage = 0;
  const uint16_t number = static_cast<uint16_t>(mode);
  bool already_current = false;
  if (number == 0x13) {
    // Setting mode 13h again would clear the screen; only change when needed. The
    // single page lies in bank 0, so the granularity shift is left as it was.
    already_current = CurrentVbeMode() == 0x13;
    if (!already_current) {
      Registers in = NewRegisters();
      in.ax = 0x0013;
      Call(kVideoInterrupt, in);
    }
    v.BytesPerLine = 320;
    v.ModeWidth = 320;
    v.ModeHeight = 200;
    v.BitsPerPixel = 8;
    v.LastPage = 0;
  } else {
    {
      platform::PinnedBuffer pin(v.ModeInfoBlock, sizeof v.ModeInfoBlock);
      Registers in = NewRegisters();
      in.ax = 0x4F01;
      in.cx = mode;
      in.es = pin.segment();
      in.di = pin.offset();
      Call(kVideoInterrupt, in);
    }
    already_current = CurrentVbeMode() == number;
    if (!already_current) {
      // The standard VGA mode first, so that the adapter leaves its previous mode fully.
      SetVbeMode(0x0012);
      SetVbeMode(number);
    }
    const uint8_t* info = v.ModeInfoBlock;
    v.BytesPerLine = static_cast<int16_t>(platform::Load16(info + kBytesPerScanLine));
    v.ModeWidth = static_cast<int16_t>(platform::Load16(info + kXResolution));
    v.ModeHeight = static_cast<int16_t>(platform::Load16(info + kYResolution));
    v.BitsPerPixel = info[kBitsPerPixel];
    v.LastPage = info[kNumberOfImagePages];
    v.GranularityShift = GranularityShiftFor(platform::Load16(info + kWinGranularity));
  }
  if (already_current) {
    // No mode set took place, so nothing has put the display start back to the top:
    // another page may still be on the screen. Page 0 is shown now, as the state says.
    ShowFirstLine(0);
  }
  // The BIOS may have moved the window: the next access programs it again.
  v.WindowPosition = -1;
  State().window = platform::Window();
  v.ClipLeft = 0;
  v.ClipTop = 0;
  v.ClipRight = v.ModeWidth;
  v.ClipBottom = v.ModeHeight;
  RunMouseStep<&MouseSteps::after_mode_set>();
}

void SetActivePage(int16_t page) {
  VideoState& v = State().video;
  page = std::clamp<int16_t>(page, 0, std::max<int16_t>(v.LastPage, 0));
  v.ActivePage = page;
  // Lines are 16-bit: a first line beyond 32767 keeps its low 16 bits, which the
  // address arithmetic reads as unsigned.
  v.ActiveFirstLine = static_cast<int16_t>(page * v.ModeHeight);
}

void ShowPage(int16_t page) {
  VideoState& v = State().video;
  // Unlike SetActivePage, a page out of range is ignored, not clamped.
  if (page > v.LastPage || page < 0 || page == v.VisiblePage) return;
  v.VisiblePage = page;
  RunMouseStep<&MouseSteps::after_visible_page>();
  v.VisibleFirstLine = static_cast<int16_t>(page * v.ModeHeight);
  RunMouseStep<&MouseSteps::after_visible_line>();
  ShowFirstLine(v.VisibleFirstLine);
  RunMouseStep<&MouseSteps::after_display_start>();
}

int16_t GetBytesPerLine() { return State().video.BytesPerLine; }
int16_t GetScreenHeight() { return State().video.ModeHeight; }
int32_t GetVideoMemorySize() {
  return static_cast<int32_t>(uint32_t{platform::Load16(State().video.controller_info + kTotalMemory)} << 16);
}
int16_t GetActivePage() { return State().video.ActivePage; }
int16_t GetLastPage() { return State().video.LastPage; }

void SelectBank(uint16_t bank) { Bank(bank); }

}  // namespace core
