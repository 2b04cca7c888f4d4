// The graphics core: video state, mode set, pages and the bank window, and every routine
// that draws into or reads from video memory.
//
// All drawing goes through the 64 KB window at A000h. A routine computes the 32-bit
// linear address of a pixel, selects the 64 KB bank that holds it, and writes at the
// offset inside the window. Runs of pixels are clipped once at the entry and then moved
// as blocks, one block per bank they touch; the window is moved only when the bank
// really changes, so the BIOS sees exactly one pair of window calls per bank change.
#include "core/core.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "core/detail/steps.h"
#include "core/pixel_form.h"
#include "platform/bytes.h"
#include "platform/interrupts.h"
#include "platform/machine.h"
#include "platform/video.h"

namespace core {
namespace {

using platform::Registers;

constexpr uint32_t kWindowSize = 65536;
constexpr int16_t kVideoInterrupt = 0x10;
constexpr int16_t kDosInterrupt = 0x21;
constexpr uint32_t kFontFileBytes = sizeof(VideoState::FontBuffer);
constexpr uint32_t kFontGlyphBytes = kFontFileBytes - 4;

// Offsets of the fields of the VBE answers that the core reads.
constexpr int kTotalMemory = 0x12;     // controller information: 64 KB blocks
constexpr int kWinGranularity = 0x04;  // mode information, from here on
constexpr int kBytesPerScanLine = 0x10;
constexpr int kXResolution = 0x12;
constexpr int kYResolution = 0x14;
constexpr int kBitsPerPixel = 0x19;
constexpr int kNumberOfImagePages = 0x1D;

struct CoreState {
  VideoState video;         // what every core routine shares; handed out read-only
  uint8_t* window;          // host memory behind A000h at video.WindowPosition
  uint32_t font_bytes;      // glyph bytes readable from video.FontTable
  const MouseSteps* mouse;  // the mouse interface's added steps; survives resets
};

VideoState InitialVideoState() {
  VideoState v{};
  std::memcpy(v.controller_info, "ASEV", 4);
  v.PixelShift = 0;
  v.BytesPerPixel = 1;
  // Forgotten rather than 0: nothing is drawn before the first mode set, and the first
  // access after it always programs the windows.
  v.WindowPosition = -1;
  v.TransparentKey = -1;
  v.FontTable = nullptr;
  return v;
}

CoreState state{InitialVideoState(), nullptr, 0, nullptr};

// ---------------------------------------------------------------------------------------
// BIOS calls.

Registers NewRegisters() {
  Registers r;
  r.ds = -1;  // leave the segment registers alone unless a call needs them
  r.es = -1;
  return r;
}

Registers Call(int16_t number, const Registers& in) {
  Registers out;
  platform::CallInterrupt(number, in, out);
  return out;
}

uint16_t Word(const uint8_t* block, int offset) {
  return static_cast<uint16_t>(block[offset] | (block[offset + 1] << 8));
}

// Rare next to the pixel work: kept out of line so the per-pixel paths stay small.
[[gnu::cold, gnu::noinline]] void ProgramWindows(int32_t position) {
  state.video.WindowPosition = position;
  // Both windows are set so that reads and writes reach the same memory whichever
  // window the adapter uses for which.
  for (int16_t window = 0; window <= 1; ++window) {
    Registers in = NewRegisters();
    in.ax = 0x4F05;
    in.bx = window;
    in.dx = static_cast<int16_t>(position);
    Call(kVideoInterrupt, in);
  }
  state.window = platform::Window();
}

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
  if (state.mouse != nullptr && state.mouse->*Step != nullptr) (state.mouse->*Step)();
}

// ---------------------------------------------------------------------------------------
// Addresses and bank switching.

inline void Bank(uint32_t bank) {
  const int32_t position = static_cast<int32_t>((bank & 0xFFFF) << state.video.GranularityShift);
  if (position != state.video.WindowPosition) ProgramWindows(position);
}

// The linear address of (x, y) of the active page: a 16 x 16-bit unsigned row product
// plus a 16-bit column term, as the address arithmetic of the mode defines it.
inline uint32_t Linear(int32_t x, int32_t y) {
  const VideoState& v = state.video;
  const uint16_t line = static_cast<uint16_t>(y + v.ActiveFirstLine);
  const uint16_t column = static_cast<uint16_t>(static_cast<uint32_t>(x) << v.PixelShift);
  return uint32_t{line} * static_cast<uint16_t>(v.BytesPerLine) + column;
}

// Selects the bank of a linear address and gives its place in the window.
inline uint8_t* Locate(uint32_t linear) {
  Bank(linear >> 16);
  return state.window + (linear & 0xFFFF);
}

// The bank window as a loop over rows sees it. Stores into video memory go through byte
// pointers, which may alias anything, so a loop that asked `state` for the window after
// every row would reload it each time; the cursor keeps it in registers and asks the
// BIOS (through Bank) only when a row lies in another bank.
class BankCursor {
 public:
  BankCursor()
      : shift_(state.video.GranularityShift),
        position_(state.video.WindowPosition),
        window_(state.window) {}
  uint8_t* Locate(uint32_t linear) {
    const int32_t position = static_cast<int32_t>(((linear >> 16) & 0xFFFF) << shift_);
    if (position != position_) {
      Bank(linear >> 16);
      position_ = state.video.WindowPosition;
      window_ = state.window;
    }
    return window_ + (linear & 0xFFFF);
  }

 private:
  int16_t shift_;
  int32_t position_;
  uint8_t* window_;
};

inline bool Inside(int32_t x, int32_t y) {
  const VideoState& v = state.video;
  return x >= v.ClipLeft && x < v.ClipRight && y >= v.ClipTop && y < v.ClipBottom;
}

// A pixel can only straddle the end of the window when a scan line is not a whole number
// of pixels long; its bytes then go to both banks, as they lie in video memory.
[[gnu::cold, gnu::noinline]] void StoreSplit(uint32_t linear, uint32_t pixel, int bytes) {
  for (int i = 0; i < bytes; ++i) *Locate(linear + i) = static_cast<uint8_t>(pixel >> (8 * i));
}
[[gnu::cold, gnu::noinline]] uint32_t LoadSplit(uint32_t linear, int bytes) {
  uint32_t pixel = 0;
  for (int i = 0; i < bytes; ++i) pixel |= uint32_t{*Locate(linear + i)} << (8 * i);
  return pixel;
}

inline void StoreAt(uint32_t linear, uint32_t pixel, int bytes) {
  uint8_t* p = Locate(linear);
  if ((linear & 0xFFFF) + bytes <= kWindowSize) {
    pixel::Store(p, pixel, bytes);
  } else {
    StoreSplit(linear, pixel, bytes);
  }
}
inline uint32_t LoadAt(uint32_t linear, int bytes) {
  const uint8_t* p = Locate(linear);
  if ((linear & 0xFFFF) + bytes <= kWindowSize) return pixel::Load(p, bytes);
  return LoadSplit(linear, bytes);
}

// Stores a converted pixel at (x, y) when it lies in the clip rectangle.
inline void PlotClipped(int32_t x, int32_t y, uint32_t pixel) {
  if (Inside(x, y)) StoreAt(Linear(x, y), pixel, state.video.BytesPerPixel);
}

// Walks `bytes` bytes of video memory from `linear` one bank at a time, handing each
// piece that lies inside one window position to `piece(window, done, length)`.
template <typename Piece>
inline void ForEachPiece(uint32_t linear, uint32_t bytes, Piece&& piece) {
  uint32_t done = 0;
  while (done < bytes) {
    const uint32_t offset = linear & 0xFFFF;
    const uint32_t length = std::min(bytes - done, kWindowSize - offset);
    piece(Locate(linear), done, length);
    done += length;
    linear += length;
  }
}

void FillRun(uint32_t linear, uint32_t bytes, uint32_t pattern) {
  ForEachPiece(linear, bytes, [pattern](uint8_t* p, uint32_t done, uint32_t length) {
    pixel::FillBytes(p, length, std::rotr(pattern, static_cast<int>(8 * (done & 3))));
  });
}

void CopyToScreen(uint32_t linear, const uint8_t* source, uint32_t bytes) {
  ForEachPiece(linear, bytes, [source](uint8_t* p, uint32_t done, uint32_t length) {
    std::memcpy(p, source + done, length);
  });
}

void CopyFromScreen(uint32_t linear, uint8_t* destination, uint32_t bytes) {
  ForEachPiece(linear, bytes, [destination](uint8_t* p, uint32_t done, uint32_t length) {
    std::memcpy(destination + done, p, length);
  });
}

template <typename T>
void KeyedRunOf(uint32_t linear, const uint8_t* source, uint32_t count, T key) {
  constexpr uint32_t kBytes = sizeof(T);
  while (count > 0) {
    const uint32_t offset = linear & 0xFFFF;
    const uint32_t whole = std::min(count, (kWindowSize - offset) / kBytes);
    if (whole == 0) {
      const uint32_t value = pixel::Load(source, kBytes);
      if (value != key) StoreSplit(linear, value, kBytes);
      --count;
      source += kBytes;
      linear += kBytes;
      continue;
    }
    pixel::KeyedCopy<T>(Locate(linear), source, whole, key);
    count -= whole;
    source += whole * kBytes;
    linear += whole * kBytes;
  }
}

// Draws count pixels of the source run, leaving the screen where a pixel equals a
// non-negative TransparentKey. A key wider than the pixel form matches nothing, so the
// run is moved as a block: the bytes written and the banks selected are the same.
void BlitRun(uint32_t linear, const uint8_t* source, uint32_t count) {
  const VideoState& v = state.video;
  const int32_t key = v.TransparentKey;
  const int bytes = v.BytesPerPixel;
  if (key < 0 || (bytes == 1 && key > 0xFF) || (bytes == 2 && key > 0xFFFF)) {
    CopyToScreen(linear, source, count * bytes);
  } else if (bytes == 1) {
    KeyedRunOf<uint8_t>(linear, source, count, static_cast<uint8_t>(key));
  } else if (bytes == 2) {
    KeyedRunOf<uint16_t>(linear, source, count, static_cast<uint16_t>(key));
  } else {
    KeyedRunOf<uint32_t>(linear, source, count, static_cast<uint32_t>(key));
  }
}

// Draws `rows` record rows of `count` pixels of type T (opaque: `count` bytes), one scan
// line apart from `linear` on. A row inside one window position is moved in place after
// the bank selection; a row that crosses a bank boundary goes through BlitRun.
template <typename T, bool kKeyed>
void BlitRows(uint32_t linear, uint32_t line_bytes, const uint8_t* row, size_t row_bytes,
              uint32_t rows, uint32_t count, T key) {
  const uint32_t run_bytes = kKeyed ? count * uint32_t{sizeof(T)} : count;
  BankCursor cursor;
  if (kKeyed && run_bytes >= 16 && run_bytes <= 32) {
    // The common short row (a brick, a capsule, the paddle): two blends, the second flush
    // with the row's end.
    const pixel::KeyedBlend16<T> blend(key);
    for (uint32_t r = 0; r < rows; ++r, linear += line_bytes, row += row_bytes) {
      if ((linear & 0xFFFF) + run_bytes <= kWindowSize) {
        blend.Pair(cursor.Locate(linear), row, run_bytes - 16);
      } else {
        BlitRun(linear, row, count);
        cursor = BankCursor();
      }
    }
    return;
  }
  for (uint32_t r = 0; r < rows; ++r, linear += line_bytes, row += row_bytes) {
    if ((linear & 0xFFFF) + run_bytes <= kWindowSize) {
      uint8_t* p = cursor.Locate(linear);
      if constexpr (kKeyed) {
        pixel::KeyedCopy<T>(p, row, count, key);
      } else {
        std::memcpy(p, row, run_bytes);
      }
    } else {
      BlitRun(linear, row, run_bytes / state.video.BytesPerPixel);
      cursor = BankCursor();
    }
  }
}

// One clipped horizontal run of a converted pixel; coordinates are 32-bit so that
// callers computing ends beyond the 16-bit range are clipped, not wrapped.
void HLine(int32_t y, int32_t x1, int32_t x2, uint32_t pixel) {
  const VideoState& v = state.video;
  if (x1 > x2) std::swap(x1, x2);
  if (x2 >= v.ClipRight) x2 = v.ClipRight - 1;
  if (x1 < v.ClipLeft) x1 = v.ClipLeft;
  if (x2 < v.ClipLeft || x1 >= v.ClipRight || y < v.ClipTop || y >= v.ClipBottom) return;
  if (x1 > x2) return;
  const uint32_t bytes = static_cast<uint32_t>(x2 - x1 + 1) << v.PixelShift;
  FillRun(Linear(x1, y), bytes, pixel::Pattern(pixel, v.BytesPerPixel));
}

// Fills rows y1..y2 (clipped) from x1 to x2. When the clipped rows span whole scan lines
// they lie back to back in video memory and are filled as one run per bank; the banks are
// then selected in the same order as row by row.
void FillRows(int32_t y1, int32_t y2, int32_t x1, int32_t x2, uint32_t pixel) {
  const VideoState& v = state.video;
  if (x1 > x2) std::swap(x1, x2);
  const int32_t left = std::max<int32_t>(x1, v.ClipLeft);
  const int32_t right = std::min<int32_t>(x2, v.ClipRight - 1);
  const int32_t top = std::max<int32_t>(y1, v.ClipTop);
  const int32_t bottom = std::min<int32_t>(y2, v.ClipBottom - 1);
  if (left > right || top > bottom) return;
  const uint32_t line_bytes = static_cast<uint16_t>(v.BytesPerLine);
  const uint32_t row_bytes = static_cast<uint32_t>(right - left + 1) << v.PixelShift;
  const uint32_t first_line = static_cast<uint16_t>(top + v.ActiveFirstLine);
  const uint32_t rows = static_cast<uint32_t>(bottom - top + 1);
  const uint64_t end = (uint64_t{first_line} + rows) * line_bytes;
  if (left == 0 && row_bytes == line_bytes && first_line + rows <= 65536 && end <= 0xFFFFFFFFull) {
    FillRun(Linear(0, top), rows * line_bytes, pixel::Pattern(pixel, v.BytesPerPixel));
    return;
  }
  // Row by row: the rows are clipped once, and each row that lies inside one window
  // position is filled in place after the same bank selection HLine would make.
  const uint32_t pattern = pixel::Pattern(pixel, v.BytesPerPixel);
  if (first_line + rows > 65536) {
    for (int32_t y = top; y <= bottom; ++y) HLine(y, left, right, pixel);
    return;
  }
  uint32_t linear = Linear(left, top);
  BankCursor cursor;
  if (row_bytes >= 16 && row_bytes <= 32) {
    // The common short row (a cell of the brick field, a capsule): two sixteen-byte stores,
    // the second flush with the row's end, with both patterns worked out once.
    typedef uint32_t Vector __attribute__((vector_size(16)));
    const Vector head = Vector{} + platform::LittleEndianWord(pattern);
    const Vector tail = Vector{} + platform::LittleEndianWord(std::rotr(
                                       pattern, static_cast<int>(8 * ((row_bytes - 16) & 3))));
    for (uint32_t r = 0; r < rows; ++r, linear += line_bytes) {
      if ((linear & 0xFFFF) + row_bytes <= kWindowSize) {
        uint8_t* p = cursor.Locate(linear);
        std::memcpy(p, &head, 16);
        std::memcpy(p + row_bytes - 16, &tail, 16);
      } else {
        FillRun(linear, row_bytes, pattern);
        cursor = BankCursor();
      }
    }
    return;
  }
  for (uint32_t r = 0; r < rows; ++r, linear += line_bytes) {
    if ((linear & 0xFFFF) + row_bytes <= kWindowSize) {
      pixel::FillBytes(cursor.Locate(linear), row_bytes, pattern);
    } else {
      FillRun(linear, row_bytes, pattern);
      cursor = BankCursor();
    }
  }
}

inline uint32_t Converted(int32_t colour) {
  return pixel::Convert(static_cast<uint32_t>(colour), state.video.BitsPerPixel);
}

// Text colours: -1 stays -1; others take the transparent key's conversion. A negative
// result is not drawn.
inline int32_t TextColour(int32_t colour) {
  if (colour == -1) return -1;
  return static_cast<int32_t>(Converted(colour));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// State.

const VideoState& GetVideoState() { return state.video; }

void ResetCore() {
  state.video = InitialVideoState();
  state.window = nullptr;
  state.font_bytes = 0;
}

void SetMouseSteps(const MouseSteps* steps) { state.mouse = steps; }
void SetActiveFirstLine(int16_t line) { state.video.ActiveFirstLine = line; }
void SetTransparentKey(int32_t key) { state.video.TransparentKey = key; }

// ---------------------------------------------------------------------------------------
// Mode, pages, banks.

int16_t DetectVbe() {
  VideoState& v = state.video;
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
  state.video.PixelShift = kShift[k];
  state.video.BytesPerPixel = static_cast<int16_t>(1 << kShift[k]);
}

void SetVideoMode(int16_t mode) {
  RunMouseStep<&MouseSteps::before_mode_set>();
  VideoState& v = state.video;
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
    v.BytesPerLine = static_cast<int16_t>(Word(info, kBytesPerScanLine));
    v.ModeWidth = static_cast<int16_t>(Word(info, kXResolution));
    v.ModeHeight = static_cast<int16_t>(Word(info, kYResolution));
    v.BitsPerPixel = info[kBitsPerPixel];
    v.LastPage = info[kNumberOfImagePages];
    v.GranularityShift = GranularityShiftFor(Word(info, kWinGranularity));
  }
  if (already_current) {
    // No mode set took place, so nothing has put the display start back to the top:
    // another page may still be on the screen. Page 0 is shown now, as the state says.
    ShowFirstLine(0);
  }
  // The BIOS may have moved the window: the next access programs it again.
  v.WindowPosition = -1;
  state.window = platform::Window();
  v.ClipLeft = 0;
  v.ClipTop = 0;
  v.ClipRight = v.ModeWidth;
  v.ClipBottom = v.ModeHeight;
  RunMouseStep<&MouseSteps::after_mode_set>();
}

void SetActivePage(int16_t page) {
  VideoState& v = state.video;
  page = std::clamp<int16_t>(page, 0, std::max<int16_t>(v.LastPage, 0));
  v.ActivePage = page;
  // Lines are 16-bit: a first line beyond 32767 keeps its low 16 bits, which the
  // address arithmetic reads as unsigned.
  v.ActiveFirstLine = static_cast<int16_t>(page * v.ModeHeight);
}

void ShowPage(int16_t page) {
  VideoState& v = state.video;
  // Unlike SetActivePage, a page out of range is ignored, not clamped.
  if (page > v.LastPage || page < 0 || page == v.VisiblePage) return;
  v.VisiblePage = page;
  RunMouseStep<&MouseSteps::after_visible_page>();
  v.VisibleFirstLine = static_cast<int16_t>(page * v.ModeHeight);
  RunMouseStep<&MouseSteps::after_visible_line>();
  ShowFirstLine(v.VisibleFirstLine);
  RunMouseStep<&MouseSteps::after_display_start>();
}

int16_t GetBytesPerLine() { return state.video.BytesPerLine; }
int16_t GetScreenHeight() { return state.video.ModeHeight; }
int32_t GetVideoMemorySize() {
  return static_cast<int32_t>(uint32_t{Word(state.video.controller_info, kTotalMemory)} << 16);
}
int16_t GetActivePage() { return state.video.ActivePage; }
int16_t GetLastPage() { return state.video.LastPage; }

void SelectBank(uint16_t bank) { Bank(bank); }

// ---------------------------------------------------------------------------------------
// Colour values and primitives.

void PutPixel(int16_t x, int16_t y, int32_t colour) {
  const VideoState& v = state.video;
  if (!Inside(x, y)) return;
  const uint32_t value = static_cast<uint32_t>(colour);
  // The store width follows the colour depth of the mode.
  switch (v.BitsPerPixel) {
    case 8:
      StoreAt(Linear(x, y), value, 1);
      break;
    case 15:
      StoreAt(Linear(x, y), pixel::Pack15(value), 2);
      break;
    case 16:
      StoreAt(Linear(x, y), pixel::Pack16(value), 2);
      break;
    case 32:
      StoreAt(Linear(x, y), value, 4);
      break;
    default:
      break;
  }
}

int32_t GetPixel(int16_t x, int16_t y) {
  const VideoState& v = state.video;
  // -1 off the clip rectangle: the game's probes take that as an obstacle on purpose.
  if (!Inside(x, y)) return -1;
  switch (v.BitsPerPixel) {
    case 8:
      return static_cast<int32_t>(LoadAt(Linear(x, y), 1));
    case 15:
      return static_cast<int32_t>(pixel::Unpack15(static_cast<uint16_t>(LoadAt(Linear(x, y), 2))));
    case 16:
      return static_cast<int32_t>(pixel::Unpack16(static_cast<uint16_t>(LoadAt(Linear(x, y), 2))));
    case 32:
      return static_cast<int32_t>(LoadAt(Linear(x, y), 4));
    // A depth the core never selects: the raw pixel, as wide as the pixel form.
    default:
      return static_cast<int32_t>(LoadAt(Linear(x, y), v.BytesPerPixel));
  }
}

void ClearScreen(int32_t colour) {
  const VideoState& v = state.video;
  // Rows 0 to ModeHeight inclusive and columns 0 to ModeWidth: the clip rectangle cuts
  // this to the page.
  FillRows(0, v.ModeHeight, 0, v.ModeWidth, Converted(colour));
}

void FillBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int32_t colour) {
  if (y1 > y2) std::swap(y1, y2);
  FillRows(y1, y2, x1, x2, Converted(colour));
}

void DrawHLine(int16_t y, int16_t x1, int16_t x2, int32_t colour) {
  HLine(y, x1, x2, Converted(colour));
}

void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int32_t colour, int16_t style) {
  const uint32_t pixel = Converted(colour);
  const int32_t dx = std::abs(int32_t{x2} - x1), dy = std::abs(int32_t{y2} - y1);
  const int32_t sx = x1 > x2 ? -1 : 1, sy = y1 > y2 ? -1 : 1;
  // Equal lengths count as y-major.
  const bool x_major = dy < dx;
  const int32_t major = x_major ? dx : dy, minor = x_major ? dy : dx;
  const int32_t straight_x = x_major ? sx : 0, straight_y = x_major ? 0 : sy;
  const int32_t straight_step = 2 * minor, diagonal_step = 2 * (minor - major);
  int32_t e = 2 * minor - major;
  int32_t x = x1, y = y1;
  uint16_t pattern = static_cast<uint16_t>(style);
  for (int32_t i = 0; i <= major; ++i) {
    // Every point takes its bit of the dash pattern, drawn or clipped.
    const bool on = (pattern & 0x8000) != 0;
    pattern = static_cast<uint16_t>((pattern << 1) | (on ? 1 : 0));
    if (on) PlotClipped(x, y, pixel);
    if (e < 0) {
      e += straight_step;
      x += straight_x;
      y += straight_y;
    } else {
      e += diagonal_step;
      x += sx;
      y += sy;
    }
  }
}

void DrawBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int32_t colour) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const uint32_t pixel = Converted(colour);
  HLine(y1, x1, x2, pixel);
  for (int32_t y = int32_t{y1} + 1; y < y2; ++y) {
    PlotClipped(x1, y, pixel);
    PlotClipped(x2, y, pixel);
  }
  HLine(y2, x1, x2, pixel);
}

namespace {

// The circle stepping shared by DrawCircle and FillCircle: calls step(a, b) for each
// (a, b) of one octant, once per pass.
template <typename Step>
void CirclePass(int32_t r, Step&& step) {
  int32_t a = 0, b = r, d = 3 - 2 * r;
  while (a <= b) {
    step(a, b);
    ++a;
    if (d <= 0) {
      d += 4 * a;
    } else {
      d += 4 * (a - b) + 10;
      --b;
    }
  }
}

}  // namespace

// Circle points are computed in 32 bits: a point beyond the 16-bit range lies off the
// page and is clipped instead of wrapping round to the other side.
void DrawCircle(int16_t xc, int16_t yc, int16_t r, int32_t colour) {
  if (r < 0) return;
  const uint32_t pixel = Converted(colour);
  const int32_t cx = xc, cy = yc;
  CirclePass(r, [&](int32_t a, int32_t b) {
    PlotClipped(cx - a, cy - b, pixel);
    PlotClipped(cx + a, cy - b, pixel);
  });
  CirclePass(r, [&](int32_t a, int32_t b) {
    PlotClipped(cx - b, cy - a, pixel);
    PlotClipped(cx + b, cy - a, pixel);
  });
  CirclePass(r, [&](int32_t a, int32_t b) {
    PlotClipped(cx + b, cy + a, pixel);
    PlotClipped(cx - b, cy + a, pixel);
  });
  CirclePass(r, [&](int32_t a, int32_t b) {
    PlotClipped(cx + a, cy + b, pixel);
    PlotClipped(cx - a, cy + b, pixel);
  });
}

void FillCircle(int16_t xc, int16_t yc, int16_t r, int32_t colour) {
  if (r < 0) return;
  const uint32_t pixel = Converted(colour);
  const int32_t cx = xc, cy = yc;
  CirclePass(r, [&](int32_t a, int32_t b) { HLine(cy - b, cx - a, cx + a, pixel); });
  CirclePass(r, [&](int32_t a, int32_t b) { HLine(cy - a, cx - b, cx + b, pixel); });
  CirclePass(r, [&](int32_t a, int32_t b) { HLine(cy + a, cx + b, cx - b, pixel); });
  CirclePass(r, [&](int32_t a, int32_t b) { HLine(cy + b, cx + a, cx - a, pixel); });
}

void SetClipRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  VideoState& v = state.video;
  v.ClipLeft = std::max<int16_t>(x1, 0);
  v.ClipTop = std::max<int16_t>(y1, 0);
  // Unsigned comparisons: a negative right or bottom edge reaches the page edge.
  v.ClipRight = static_cast<uint16_t>(x2) < static_cast<uint16_t>(v.ModeWidth) ? x2 : v.ModeWidth;
  v.ClipBottom =
      static_cast<uint16_t>(y2) < static_cast<uint16_t>(v.ModeHeight) ? y2 : v.ModeHeight;
}

int32_t RgbToColor(int16_t r, int16_t g, int16_t b) {
  uint32_t red = r & 0xFF, green = g & 0xFF, blue = b & 0xFF;
  switch (state.video.BitsPerPixel) {
    case 15:
      red >>= 3;
      green >>= 3;
      blue >>= 3;
      break;
    case 16:
      red >>= 3;
      green >>= 2;
      blue >>= 3;
      break;
    default:
      break;
  }
  return static_cast<int32_t>((red << 16) + (green << 8) + blue);
}

void ColorToRgb(int32_t colour, int16_t& r, int16_t& g, int16_t& b) {
  const uint32_t value = static_cast<uint32_t>(colour);
  uint32_t blue = value & 0xFF, green = (value >> 8) & 0xFF, red = (value >> 16) & 0xFF;
  switch (state.video.BitsPerPixel) {
    case 15:
      red <<= 3;
      green <<= 3;
      blue <<= 3;
      break;
    case 16:
      red <<= 3;
      green <<= 2;
      blue <<= 3;
      break;
    default:
      break;
  }
  // Only the low byte of each variable receives the component.
  const auto put = [](int16_t& target, uint32_t component) {
    target = static_cast<int16_t>((static_cast<uint16_t>(target) & 0xFF00) | (component & 0xFF));
  };
  put(r, red);
  put(g, green);
  put(b, blue);
}

// ---------------------------------------------------------------------------------------
// Sprites.

// All bits of the packed colour are kept: -1 in a 15- or 16-bit mode gives 1FFFFFh, which
// no pixel equals, so nothing is transparent, as with an 8-bit key of 256 or more.
void SetTransparentColor(int32_t colour) {
  state.video.TransparentKey = static_cast<int32_t>(Converted(colour));
}

void GetSprite(int16_t x1, int16_t y1, int16_t x2, int16_t y2, void* record) {
  const VideoState& v = state.video;
  if (y1 > y2) std::swap(y1, y2);
  if (x1 > x2) std::swap(x1, x2);
  if (x2 < 0 || y2 < 0) return;
  uint8_t* out = static_cast<uint8_t*>(record);
  // The header describes the whole rectangle asked for, also where it is off the page.
  const uint16_t w0 = static_cast<uint16_t>(x2 - x1), h0 = static_cast<uint16_t>(y2 - y1);
  platform::Store16(out, w0);
  platform::Store16(out + 2, h0);
  const size_t row_bytes = (size_t{w0} + 1) * v.BytesPerPixel;
  // Captures clip to the page, not to the clip rectangle.
  int32_t left = x1, right = x2;
  if (right >= v.ModeWidth) right = v.ModeWidth - 1;
  int32_t skip = 0;
  if (left < 0) {
    skip = -left;
    left = 0;
  }
  if (left >= v.ModeWidth || y1 >= v.ModeHeight || left > right) return;
  const uint32_t bytes = static_cast<uint32_t>(right - left + 1) << v.PixelShift;
  const int32_t top = std::max<int32_t>(y1, 0);
  const int32_t bottom = std::min<int32_t>(y2, v.ModeHeight - 1);
  uint8_t* pixels = out + 4 + size_t(skip) * v.BytesPerPixel;
  for (int32_t y = top; y <= bottom; ++y) {
    CopyFromScreen(Linear(left, y), pixels + size_t(y - y1) * row_bytes, bytes);
  }
}

void PutSprite(int16_t x, int16_t y, const void* record) {
  const VideoState& v = state.video;
  const uint8_t* in = static_cast<const uint8_t*>(record);
  const uint16_t w0 = platform::Load16(in), h0 = platform::Load16(in + 2);
  const size_t row_bytes = (size_t{w0} + 1) * v.BytesPerPixel;
  int32_t left = x, top = y;
  int32_t right = left + w0, bottom = top + h0;
  if (right < v.ClipLeft || bottom < v.ClipTop) return;
  if (right >= v.ClipRight) right = v.ClipRight - 1;
  int32_t skip_x = 0, skip_y = 0;
  if (left < v.ClipLeft) {
    skip_x = v.ClipLeft - left;
    left = v.ClipLeft;
  }
  if (left >= v.ClipRight || top >= v.ClipBottom) return;
  if (top < v.ClipTop) {
    skip_y = v.ClipTop - top;
    top = v.ClipTop;
  }
  if (bottom >= v.ClipBottom) bottom = v.ClipBottom - 1;
  // A clip rectangle whose top lies below its bottom (or whose left lies beyond its
  // right) is empty: the clipped run would have a negative length.
  if (left > right || top > bottom) return;
  const uint32_t count = static_cast<uint32_t>(right - left + 1);
  const uint8_t* row = in + 4 + size_t(skip_y) * row_bytes + size_t(skip_x) * v.BytesPerPixel;
  const uint32_t rows = static_cast<uint32_t>(bottom - top + 1);
  const uint32_t first_line = static_cast<uint16_t>(top + v.ActiveFirstLine);
  if (first_line + rows > 65536) {
    // Scan line numbers wrap at 16 bits: every row computes its own address.
    for (int32_t line = top; line <= bottom; ++line, row += row_bytes) {
      BlitRun(Linear(left, line), row, count);
    }
    return;
  }
  // The key and the pixel form are the same for every row: choose the row loop once.
  const uint32_t linear = Linear(left, top);
  const uint32_t line_bytes = static_cast<uint16_t>(v.BytesPerLine);
  const int32_t key = v.TransparentKey;
  const int bytes = v.BytesPerPixel;
  if (key < 0 || (bytes == 1 && key > 0xFF) || (bytes == 2 && key > 0xFFFF)) {
    BlitRows<uint8_t, false>(linear, line_bytes, row, row_bytes, rows, count * bytes, 0);
  } else if (bytes == 1) {
    BlitRows<uint8_t, true>(linear, line_bytes, row, row_bytes, rows, count,
                            static_cast<uint8_t>(key));
  } else if (bytes == 2) {
    BlitRows<uint16_t, true>(linear, line_bytes, row, row_bytes, rows, count,
                             static_cast<uint16_t>(key));
  } else {
    BlitRows<uint32_t, true>(linear, line_bytes, row, row_bytes, rows, count,
                             static_cast<uint32_t>(key));
  }
}

// ---------------------------------------------------------------------------------------
// Text, fonts and rows.

void SelectBiosFont(int16_t selector) {
  static constexpr uint8_t kSpecifier[3] = {0x03, 0x06, 0x02};
  static constexpr int16_t kHeight[3] = {8, 16, 14};
  if (selector < 0 || selector > 2) return;
  Registers in = NewRegisters();
  in.ax = 0x1130;
  in.bx = static_cast<int16_t>(kSpecifier[selector] << 8);
  const Registers out = Call(kVideoInterrupt, in);
  const uint16_t height = static_cast<uint16_t>(kHeight[selector]);
  const uint16_t segment = static_cast<uint16_t>(out.es), offset = static_cast<uint16_t>(out.bp);
  VideoState& v = state.video;
  v.GlyphWidth = 8;
  v.GlyphHeight = kHeight[selector];
  // The BIOS documents only codes 0 to 127 of its 8 x 8 table. Where the ROM holds all
  // 256 glyphs after the pointer they are used; a table of 128 leaves the upper codes
  // blank; no table at all leaves no font, and text draws nothing.
  if (const uint8_t* table = platform::ResolveFar(segment, offset, 256u * height)) {
    v.FontTable = table;
    state.font_bytes = 256u * height;
  } else if (const uint8_t* half = platform::ResolveFar(segment, offset, 128u * height)) {
    v.FontTable = half;
    state.font_bytes = 128u * height;
  } else {
    v.FontTable = nullptr;
    state.font_bytes = 0;
  }
}

void LoadFont(int32_t handle) {
  VideoState& v = state.video;
  uint32_t read = 0;
  {
    platform::PinnedBuffer pin(v.FontBuffer, kFontFileBytes);
    Registers in = NewRegisters();
    in.ax = 0x3F00;
    in.bx = static_cast<int16_t>(handle & 0xFFFF);
    in.cx = static_cast<int16_t>(kFontFileBytes);
    in.ds = pin.segment();
    in.dx = pin.offset();
    const Registers out = Call(kDosInterrupt, in);
    const bool failed = (out.flags & 1) != 0;  // carry: AX holds an error code
    read = failed ? 0 : std::min<uint32_t>(static_cast<uint16_t>(out.ax), kFontFileBytes);
  }
  // A short file gives a font whose missing part is blank, not the rest of whatever font
  // the buffer held before; an empty file gives a 0 x 0 font that draws nothing.
  std::memset(v.FontBuffer + read, 0, kFontFileBytes - read);
  v.GlyphWidth = static_cast<int16_t>(Word(v.FontBuffer, 0));
  v.GlyphHeight = static_cast<int16_t>(Word(v.FontBuffer, 2));
  v.FontTable = v.FontBuffer + 4;
  state.font_bytes = kFontGlyphBytes;
}

void DrawText(int16_t x, int16_t y, const char* text, int32_t foreground, int32_t background) {
  const VideoState& v = state.video;
  // No font selected yet, or one without cells: nothing to draw.
  if (text == nullptr || v.FontTable == nullptr || v.GlyphWidth <= 0 || v.GlyphHeight <= 0) {
    return;
  }
  const int32_t fore = TextColour(foreground), back = TextColour(background);
  if (fore < 0 && back < 0) return;
  const int32_t width = v.GlyphWidth, height = v.GlyphHeight;
  const int bytes = v.BytesPerPixel;
  const int32_t row_first = std::max<int32_t>(0, v.ClipTop - y);
  const int32_t row_last = std::min<int32_t>(height - 1, v.ClipBottom - 1 - y);
  if (row_first > row_last) return;
  int32_t cell_x = x;
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c != 0;
       ++c, cell_x += width) {
    // Past the right edge nothing more can show: no wrapping.
    if (cell_x >= v.ClipRight) break;
    if (cell_x + width <= v.ClipLeft) continue;
    const int32_t col_first = std::max<int32_t>(0, v.ClipLeft - cell_x);
    const int32_t col_last = std::min<int32_t>(width - 1, v.ClipRight - 1 - cell_x);
    const uint32_t glyph = uint32_t{*c} * static_cast<uint32_t>(height);
    for (int32_t r = row_first; r <= row_last; ++r) {
      // Glyph rows beyond the font's table (a tall font file) are blank.
      const uint32_t at = glyph + static_cast<uint32_t>(r);
      const uint8_t bits = at < state.font_bytes ? v.FontTable[at] : 0;
      // The row is the high byte of a 16-bit pattern rotated left once per column:
      // columns 8 to 15 show the background and wider cells repeat every 16.
      const uint16_t pattern = static_cast<uint16_t>(bits << 8);
      const uint32_t first = Linear(cell_x + col_first, y + r);
      const uint32_t run = static_cast<uint32_t>(col_last - col_first + 1) * bytes;
      // A cell row inside one window position is addressed once, at its first drawn
      // pixel (so the bank is selected only when something is drawn in it, as pixel by
      // pixel); one that crosses into the next bank goes pixel by pixel.
      const bool in_one_bank = (first & 0xFFFF) + run <= kWindowSize;
      uint8_t* row = nullptr;
      for (int32_t k = col_first; k <= col_last; ++k) {
        const bool set = (pattern >> (15 - (k & 15))) & 1;
        const int32_t colour = set ? fore : back;
        if (colour < 0) continue;
        if (in_one_bank) {
          if (row == nullptr) row = Locate(first);
          pixel::Store(row + (k - col_first) * bytes, static_cast<uint32_t>(colour), bytes);
        } else {
          StoreAt(Linear(cell_x + k, y + r), static_cast<uint32_t>(colour), bytes);
        }
      }
    }
  }
}

void PutRow(int16_t y, int16_t x1, int16_t x2, const void* source) {
  const VideoState& v = state.video;
  if (x1 > x2) std::swap(x1, x2);
  int32_t left = x1, right = x2;
  if (right >= v.ClipRight) right = v.ClipRight - 1;
  int32_t skip = 0;
  if (left < v.ClipLeft) {
    skip = v.ClipLeft - left;
    left = v.ClipLeft;
  }
  if (right < v.ClipLeft || left >= v.ClipRight || y < v.ClipTop || y >= v.ClipBottom) return;
  if (left > right) return;
  const uint8_t* in = static_cast<const uint8_t*>(source) + size_t(skip) * v.BytesPerPixel;
  BlitRun(Linear(left, y), in, static_cast<uint32_t>(right - left + 1));
}

void GetRow(int16_t y, int16_t x1, int16_t x2, void* destination) {
  const VideoState& v = state.video;
  if (x1 > x2) std::swap(x1, x2);
  int32_t left = x1, right = x2;
  if (right >= v.ModeWidth) right = v.ModeWidth - 1;
  int32_t skip = 0;
  if (left < 0) {
    skip = -left;
    left = 0;
  }
  if (right < 0 || left >= v.ModeWidth || y < 0 || y >= v.ModeHeight || left > right) return;
  uint8_t* out = static_cast<uint8_t*>(destination) + size_t(skip) * v.BytesPerPixel;
  CopyFromScreen(Linear(left, y), out, static_cast<uint32_t>(right - left + 1) << v.PixelShift);
}

uint16_t RotateWord(uint16_t value, uint16_t count) {
  return std::rotl(value, (count & 0xFF) % 16);
}

}  // namespace core
