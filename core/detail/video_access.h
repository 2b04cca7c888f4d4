// How the core's own files reach video memory: the state they share, the BIOS calls they
// all make, the address arithmetic, the bank window and the runs moved through it. Only
// the core's files include this; programs use core/core.h.
//
// All drawing goes through the 64 KB window at A000h. A routine computes the 32-bit
// linear address of a pixel, selects the 64 KB bank that holds it, and writes at the
// offset inside the window. Runs of pixels are clipped once at the entry and then moved
// as blocks, one block per bank they touch; the window is moved only when the bank
// really changes, so the BIOS sees exactly one pair of window calls per bank change.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/core.h"
#include "core/detail/steps.h"
#include "core/pixel_form.h"
#include "platform/interrupts.h"

namespace core::detail {

using platform::Registers;

constexpr uint32_t kWindowSize = 65536;
constexpr int16_t kVideoInterrupt = 0x10;
constexpr int16_t kDosInterrupt = 0x21;

struct CoreState {
  VideoState video;         // what every core routine shares; handed out read-only
  uint8_t* window;          // host memory behind A000h at video.WindowPosition
  uint32_t font_bytes;      // glyph bytes readable from video.FontTable
  const MouseSteps* mouse;  // the mouse interface's added steps; survives resets
};

constexpr VideoState InitialVideoState() {
  VideoState v{};
  v.controller_info[0] = 'A';
  v.controller_info[1] = 'S';
  v.controller_info[2] = 'E';
  v.controller_info[3] = 'V';
  v.PixelShift = 0;
  v.BytesPerPixel = 1;
  // Forgotten rather than 0: nothing is drawn before the first mode set, and the first
  // access after it always programs the windows.
  v.WindowPosition = -1;
  v.TransparentKey = -1;
  v.FontTable = nullptr;
  return v;
}

// The core's state, one for the program. Initialised at compile time, so reaching it
// costs no check on the per-pixel paths.
inline CoreState& State() {
  constinit static CoreState state{InitialVideoState(), nullptr, 0, nullptr};
  return state;
}

// ---------------------------------------------------------------------------------------
// BIOS calls.

inline Registers NewRegisters() {
  Registers r;
  r.ds = -1;  // leave the segment registers alone unless a call needs them
  r.es = -1;
  return r;
}

inline Registers Call(int16_t number, const Registers& in) {
  Registers out;
  platform::CallInterrupt(number, in, out);
  return out;
}

// Points both windows at `position` (in granularity units) and takes the new window
// pointer. Rare next to the pixel work: kept out of line so the per-pixel paths stay small.
[[gnu::cold, gnu::noinline]] void ProgramWindows(int32_t position);

// ---------------------------------------------------------------------------------------
// Addresses and bank switching.

inline void Bank(uint32_t bank) {
  const int32_t position = static_cast<int32_t>((bank & 0xFFFF) << State().video.GranularityShift);
  if (position != State().video.WindowPosition) ProgramWindows(position);
}

// The linear address of (x, y) of the active page: a 16 x 16-bit unsigned row product
// plus a 16-bit column term, as the address arithmetic of the mode defines it.
inline uint32_t Linear(int32_t x, int32_t y) {
  const VideoState& v = State().video;
  const uint16_t line = static_cast<uint16_t>(y + v.ActiveFirstLine);
  const uint16_t column = static_cast<uint16_t>(static_cast<uint32_t>(x) << v.PixelShift);
  return uint32_t{line} * static_cast<uint16_t>(v.BytesPerLine) + column;
}

// Selects the bank of a linear address and gives its place in the window.
inline uint8_t* Locate(uint32_t linear) {
  Bank(linear >> 16);
  return State().window + (linear & 0xFFFF);
}

// The bank window as a loop over rows sees it. Stores into video memory go through byte
// pointers, which may alias anything, so a loop that asked `state` for the window after
// every row would reload it each time; the cursor keeps it in registers and asks the
// BIOS (through Bank) only when a row lies in another bank.
class BankCursor {
 public:
  BankCursor()
      : shift_(State().video.GranularityShift),
        position_(State().video.WindowPosition),
        window_(State().window) {}
  uint8_t* Locate(uint32_t linear) {
    const int32_t position = static_cast<int32_t>(((linear >> 16) & 0xFFFF) << shift_);
    if (position != position_) {
      Bank(linear >> 16);
      position_ = State().video.WindowPosition;
      window_ = State().window;
    }
    return window_ + (linear & 0xFFFF);
  }

 private:
  int16_t shift_;
  int32_t position_;
  uint8_t* window_;
};

inline bool Inside(int32_t x, int32_t y) {
  const VideoState& v = State().video;
  return x >= v.ClipLeft && x < v.ClipRight && y >= v.ClipTop && y < v.ClipBottom;
}

// A pixel can only straddle the end of the window when a scan line is not a whole number
// of pixels long; its bytes then go to both banks, as they lie in video memory.
[[gnu::cold, gnu::noinline]] void StoreSplit(uint32_t linear, uint32_t pixel, int bytes);
[[gnu::cold, gnu::noinline]] uint32_t LoadSplit(uint32_t linear, int bytes);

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
  if (Inside(x, y)) StoreAt(Linear(x, y), pixel, State().video.BytesPerPixel);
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

inline void FillRun(uint32_t linear, uint32_t bytes, uint32_t pattern) {
  ForEachPiece(linear, bytes, [pattern](uint8_t* p, uint32_t done, uint32_t length) {
    pixel::FillBytes(p, length, std::rotr(pattern, static_cast<int>(8 * (done & 3))));
  });
}

inline void CopyToScreen(uint32_t linear, const uint8_t* source, uint32_t bytes) {
  ForEachPiece(linear, bytes, [source](uint8_t* p, uint32_t done, uint32_t length) {
    std::memcpy(p, source + done, length);
  });
}

inline void CopyFromScreen(uint32_t linear, uint8_t* destination, uint32_t bytes) {
  ForEachPiece(linear, bytes, [destination](uint8_t* p, uint32_t done, uint32_t length) {
    std::memcpy(destination + done, p, length);
  });
}

template <typename T>
inline void KeyedRunOf(uint32_t linear, const uint8_t* source, uint32_t count, T key) {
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
inline void BlitRun(uint32_t linear, const uint8_t* source, uint32_t count) {
  const VideoState& v = State().video;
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

// The pixel form of a colour value in the current mode, all 32 bits kept.
inline uint32_t Converted(int32_t colour) {
  return pixel::Convert(static_cast<uint32_t>(colour), State().video.BitsPerPixel);
}

}  // namespace core::detail
